#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmKDVManage;
}

class TParamAttrItem;

namespace TestMethod {

// The choice-list editor over one PARAM item of a working tree: one row per
// child, "条目编码(key)" and "条目值(value)". "保存并退出" (or a double
// click on a row) refuses an empty or repeated code, then replaces the
// item's children by the rows and closes with OK.
class TfrmKDVManage : public QDialog
{
    Q_OBJECT
public:
    // item: borrowed, outlives the editor.
    explicit TfrmKDVManage(TParamAttrItem& item, QWidget* parent = nullptr);
    ~TfrmKDVManage() override;

    void AddRow();
    void DeleteRow();
    bool SaveAndExit();
    // The focused row's value; empty without rows.
    QString Result() const;
    void SetCell(int row, int column, const QString& text);
    int RowCount() const;
    void FocusRow(int row);

private:
    QString Text(int row, int column) const;

    std::unique_ptr<Ui::TfrmKDVManage> ui;
    TParamAttrItem& m_item;
};

} // namespace TestMethod
