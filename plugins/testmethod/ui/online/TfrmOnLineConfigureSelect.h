#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmOnLineConfigureSelect;
}

class QTableWidget;

namespace TestMethod {

class TOnlineMatching;

// "匹配项选择": the source of one upload field, chosen on one of five pages,
// each carrying its kind: a constant typed into the memo, or an entry of the
// option list of "系统参数", "环境参数", "试验参数" or "通道参数". A double
// click in a list confirms as "确定" does.
class TfrmOnLineConfigureSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOnLineConfigureSelect(const TOnlineMatching& matching, QWidget* parent = nullptr);
    ~TfrmOnLineConfigureSelect() override;

    // The page of that kind made current (the first page for another kind).
    void ShowKind(const QString& type);
    // The kind of the current page.
    QString ChosenType() const;
    // The focused row's code on a list page (empty when no row is focused),
    // the memo's text on the constant page.
    QString ChosenValue() const;
    // For the tests: the memo's text, and a row of the current page's list focused by its code.
    void SetMemoText(const QString& text);
    bool FocusCode(const QString& code);

    // Opens the dialog on the page of the current kind; true on OK with the choice.
    static bool Execute(const TOnlineMatching& matching, QWidget* parent, QString& type, QString& value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTableWidget* Grid(int page) const;

    std::unique_ptr<Ui::TfrmOnLineConfigureSelect> ui;
};

} // namespace TestMethod
