#pragma once

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <memory>

class QTableWidget;
class TParamAttrItem;
class TVekTest;

namespace Ui {
class TfrmVekTestParamList;
}

// The run parameters of a calibration run's channel on three pages: PARAM
// (its speed row opens TfrmSpeedParam), the wait parameters TEST20 .. TEST2x
// of TEST ("等待参数") and the protection limits PROTECT. Saving writes the
// three groups into the device definition and sends the limits.
class TfrmUITestParamList : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    // run: the owner, borrowed.
    explicit TfrmUITestParamList(TVekTest& run, QWidget* parent = nullptr);
    ~TfrmUITestParamList() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // The values of the three groups into the grids; true.
    bool LoadData() override;
    // The grids into the groups, each group saved, then the limits sent;
    // false (and "保护参数发送失败!") when the controller refused them.
    bool SaveData() override;
    bool CheckData() override { return true; }
    bool IsDisplay() override { return false; }
    void CloseUI() override { close(); }

    QTableWidget* ParamGrid() const;
    QTableWidget* TestGrid() const;
    QTableWidget* ProtectGrid() const;
    // The speed row's button: the speed dialog, modal.
    void pSDCSPropertiesButtonClick();

private:
    void BuildRows();
    void AddSpeedButton();

    std::unique_ptr<Ui::TfrmVekTestParamList> ui;
    TVekTest& m_run;
    TParamAttrItem* m_param = nullptr;
    TParamAttrItem* m_test = nullptr;
    TParamAttrItem* m_protect = nullptr;
};
