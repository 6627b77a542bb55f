#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmOnLineConfigure;
}

class TParamAttrItem;

namespace TestMethod {

class TOnlineMatching;

// "联网匹配": the source of each upload field of the chosen online
// configuration. One row per field, its source chosen with the ellipsis
// button of "匹配参数" or a double click ("匹配项选择"); "确定" rebuilds the
// ONLINE tree's children from the rows.
class TfrmOnLineConfigure : public QDialog
{
    Q_OBJECT
public:
    enum Column { gcKey = 0, gcName, gcTypeKey, gcType, gcValueKey, gcValue };

    // matching: the option lists, filled by the caller; online: the tree edited (both borrowed).
    TfrmOnLineConfigure(TOnlineMatching& matching, TParamAttrItem& online, QWidget* parent = nullptr);
    ~TfrmOnLineConfigure() override;

    // Chooses the source of row r (the ellipsis button, a double click).
    void SelectRow(int r);
    // The chooser: true on OK with the kind and source. Replaceable for tests.
    std::function<bool(QString& type, QString& value)> ChooseSource;
    // "确定": the tree's children rebuilt from the rows; the dialog closes with OK.
    void Confirm();

    int RowCount() const;
    QString Cell(int row, int column) const;

    // Opens the dialog modally; true when the tree was rebuilt.
    static bool Execute(TOnlineMatching& matching, TParamAttrItem& online, QWidget* parent);

private:
    void ShowRow(int r);

    std::unique_ptr<Ui::TfrmOnLineConfigure> ui;
    TOnlineMatching& m_matching;
    TParamAttrItem& m_online;
};

} // namespace TestMethod
