#pragma once

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <memory>

class QMenu;
class QTableWidget;
class TParamAttrItem;
class TSampleParam;

namespace Ui {
class TfrmUISPCALI;
}

// The embedded editor of a channel's calibration table (group CALI): the
// grid "gb" with "序号", "参数名称" ("第n点"), "值(<unit>)" and "码", one row
// per point CALI00 .. CALI14 present, and the popup menu pm1 to add a point,
// delete the last one and drop the rows without force. Saving renumbers the
// points from CALI00 in row order; it changes only the parameter tree.
class TfrmUISPCALI : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    // channel: borrowed, outlives the editor. Fills the grid at once.
    explicit TfrmUISPCALI(TSampleParam& channel, QWidget* parent = nullptr);
    ~TfrmUISPCALI() override;

    QTableWidget* Grid() const;
    QMenu* PopupMenu() const { return m_pm1; }

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override;
    bool SaveData() override;
    // Every row's force and code numbers, the table within 15 points,
    // monotonic and within the controller's fields (CheckCaliPoints).
    bool CheckData() override;
    bool IsDisplay() override { return false; }
    void CloseUI() override;

    // "增加校准点": a row "第n+1点" with empty force and code.
    void mniN1Click();
    // "删除校准点": the last row, when more than one is left.
    void mniN2Click();
    // "清除空值行": every row whose force is empty.
    void mniN4Click();

private:
    TParamAttrItem* Group() const;
    void AppendRow(const QString& value, const QString& code);
    QString Cell(int row, int column) const;

    std::unique_ptr<Ui::TfrmUISPCALI> ui;
    TSampleParam& m_channel;
    QMenu* m_pm1 = nullptr;  // child of the form
};
