#pragma once

#include "package/intf/BaseIntf.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmLumoCustomParam;
}

namespace TestMethod {

class TMethodTest;

// "环境参数": the values of the test's environment parameters (the GROUP
// items whose "used" reads true), one row each in the order of their
// "index", edited as plain text. SaveData sets the items from the grid and
// writes the GROUP element into the definition file.
//
// Two forms: a modal dialog with "确定" (SaveData, then closed with OK) and
// "取消"; or embedded in a host (the main window's container), without the
// button strip, freed when it is closed.
class TfrmLumoCustomParam : public QDialog, public virtual IUI
{
    Q_OBJECT
public:
    TfrmLumoCustomParam(TMethodTest& test, bool embedded, QWidget* parent = nullptr);
    ~TfrmLumoCustomParam() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // Each item's current value into its row; true.
    bool LoadData() override;
    // The rows into the items, GROUP into the definition file; false (with
    // the error shown) when the file could not be written: the entries stay.
    bool SaveData() override;
    bool CheckData() override { return true; }
    bool IsDisplay() override { return false; }
    void CloseUI() override { close(); }

    // The keys of the rows, in their order.
    QStringList Keys() const;
    QString CellText(const QString& key) const;
    void SetCellText(const QString& key, const QString& text);
    // "确定": SaveData, and closed with OK when it succeeded.
    void Confirm();

private:
    void FillGrid();
    int RowOf(const QString& key) const;

    std::unique_ptr<Ui::TfrmLumoCustomParam> ui;
    TMethodTest& m_test;
};

} // namespace TestMethod
