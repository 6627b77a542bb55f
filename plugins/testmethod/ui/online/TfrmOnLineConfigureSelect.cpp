/*
 * Builds a modal chooser for the source of one field. The tab pages follow the order of
 * OnlineSourceTypes(), so a page index and a kind map one to one. The constructor fills each list
 * page with that kind's options from the matching, splitting every "code=text" line into two
 * cells. Page 0 has no grid and uses the memo instead. ShowKind picks a page and FocusCode
 * highlights a row on it; after exec, ChosenType and ChosenValue read back the current page and
 * row. Execute runs that sequence and writes into the caller's references only when the dialog is
 * accepted.
 */
#include "plugins/testmethod/ui/online/TfrmOnLineConfigureSelect.h"

#include "ui_TfrmOnLineConfigureSelect.h"

#include "plugins/testmethod/common/online/OnlineMatching.h"
#include "plugins/testmethod/common/online/OnlineRecords.h"

#include <QHeaderView>

namespace TestMethod {

namespace {
// The page order: its kind is the kind of that index.
const QStringList& PageTypes()
{
    // Computed once on first use and shared by every dialog. Grid returns null for page 0, so the
    // constructor's loop starts at page 1.
    static const QStringList types = OnlineSourceTypes();
    return types;
}

QTableWidgetItem* Cell(const QString& text)
{
    return new QTableWidgetItem(text);
}
} // namespace

TfrmOnLineConfigureSelect::TfrmOnLineConfigureSelect(const TOnlineMatching& matching, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmOnLineConfigureSelect>())
{
    ui->setupUi(this);
    for (int page = 1; page < PageTypes().size(); ++page) {
        QTableWidget* grid = Grid(page);
        const QStringList lines = matching.Options(PageTypes()[page]);
        grid->setRowCount(int(lines.size()));
        for (int r = 0; r < int(lines.size()); ++r) {
            // section splits at the first '=': "A=B=C" gives code "A" and text "B=C". A line with
            // no '=' becomes the whole code with an empty text.
            grid->setItem(r, 0, Cell(lines[r].section(QLatin1Char('='), 0, 0)));
            grid->setItem(r, 1, Cell(lines[r].section(QLatin1Char('='), 1)));
        }
        grid->verticalHeader()->setVisible(false);
        grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        grid->horizontalHeader()->setStretchLastSection(true);
        // Double clicking a row accepts the dialog, the same as OK.
        connect(grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    }
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOnLineConfigureSelect::~TfrmOnLineConfigureSelect() = default;

QTableWidget* TfrmOnLineConfigureSelect::Grid(int page) const
{
    switch (page) {
    case 1: return ui->gtvSystem;
    case 2: return ui->gtvCustom;
    case 3: return ui->gtvParam;
    case 4: return ui->gtvChannel;
    default: return nullptr;
    }
}

void TfrmOnLineConfigureSelect::ShowKind(const QString& type)
{
    // The given kind is upper-cased before the lookup. A kind not in the list yields -1 and falls
    // back to page 0.
    const int page = int(PageTypes().indexOf(type.toUpper()));
    ui->pc->setCurrentIndex(page < 0 ? 0 : page);
}

QString TfrmOnLineConfigureSelect::ChosenType() const
{
    // value() returns an empty string when the current index is out of range, such as -1 for a tab
    // widget without pages.
    return PageTypes().value(ui->pc->currentIndex());
}

QString TfrmOnLineConfigureSelect::ChosenValue() const
{
    // A page that Grid does not map, such as page 0, has no list, so the memo's text is the value.
    const QTableWidget* grid = Grid(ui->pc->currentIndex());
    if (!grid)
        return ui->mmo->toPlainText();
    const int r = grid->currentRow();
    // No current row, or no code cell, gives an empty value. Only column 0 (the code) is returned,
    // never the text beside it.
    return r < 0 || !grid->item(r, 0) ? QString() : grid->item(r, 0)->text();
}

void TfrmOnLineConfigureSelect::SetMemoText(const QString& text)
{
    ui->mmo->setPlainText(text);
}

bool TfrmOnLineConfigureSelect::FocusCode(const QString& code)
{
    QTableWidget* grid = Grid(ui->pc->currentIndex());
    // Searches only the current page, comparing exactly and with case. The first matching row
    // becomes current. On the memo page grid is null, the loop never runs, and the result is
    // false.
    for (int r = 0; grid && r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->text() == code) {
            grid->setCurrentCell(r, 0);
            grid->scrollToItem(grid->item(r, 0));
            return true;
        }
    return false;
}

void TfrmOnLineConfigureSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The focused row in sight once the lists have their size.
    if (QTableWidget* grid = Grid(ui->pc->currentIndex()); grid && grid->currentItem())
        grid->scrollToItem(grid->currentItem(), QAbstractItemView::PositionAtCenter);
}

bool TfrmOnLineConfigureSelect::Execute(const TOnlineMatching& matching, QWidget* parent, QString& type, QString& value)
{
    TfrmOnLineConfigureSelect dialog(matching, parent);
    // The page must be chosen first, because FocusCode searches only the current page.
    dialog.ShowKind(type);
    // A constant kind has no list, so its value is not looked up.
    if (dialog.ChosenType() != QLatin1String(OnlineSource::Const))
        dialog.FocusCode(value);
    // On cancel, type and value are left as the caller passed them.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    type = dialog.ChosenType();
    value = dialog.ChosenValue();
    return true;
}

} // namespace TestMethod
