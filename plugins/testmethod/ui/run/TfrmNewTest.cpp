/*
 * Puts a TNewGroupRows model into a table. Each row gets read-only key, name, used and index cells
 * and an editable value cell. A combo box covers the value cell for the group number when online
 * numbers exist, and for items with children. The rows object holds the values: ReadGrid copies
 * the grid into it before a shape change and before Confirm builds the record code. Confirm
 * refuses a code the store already holds. Execute applies the rows to the test only after OK.
 */
#include "plugins/testmethod/ui/run/TfrmNewTest.h"

#include "ui_TfrmNewTest.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>

#include <algorithm>

namespace TestMethod {

namespace {
// Grid row r is row r of m_rows, so lookups through m_rows.RowOf index the grid directly.
enum Column { gcKey = 0, gcName = 1, gcValue = 2, gcUsed = 3, gcIndex = 4 };

// The table takes ownership once the cell is set.
QTableWidgetItem* ReadOnlyCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}
} // namespace

TfrmNewTest::TfrmNewTest(TMethodTest& test, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmNewTest>())
    , m_test(test)
    , m_rows(test)
{
    ui->setupUi(this);
    for (int column : {gcKey, gcUsed, gcIndex})
        ui->gtv->setColumnHidden(column, true);
    ui->gtv->horizontalHeader()->setSectionResizeMode(gcName, QHeaderView::ResizeToContents);
    FillGrid();
    // Every shown row in view, as far as the screen allows.
    QTableWidget* grid = ui->gtv;
    // Adds the header, every row's height and the frame. Example: a 30-pixel header, 10 rows of 25
    // and a 1-pixel frame give 282.
    const int rows = grid->horizontalHeader()->sizeHint().height() + grid->verticalHeader()->length() + 2 * grid->frameWidth();
    // The dialog's preferred height minus the grid's own preferred height is the space around the
    // grid; the full-rows height is added to it.
    const int wanted = sizeHint().height() - grid->sizeHint().height() + rows;
    // The cap is nine tenths of the screen's available height; with no screen, the wanted height
    // is used as is.
    const int room = screen() ? screen()->availableGeometry().height() * 9 / 10 : wanted;
    // The dialog never shrinks below its current height.
    resize(width(), std::min(std::max(height(), wanted), room));
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmNewTest::~TfrmNewTest() = default;

void TfrmNewTest::FillGrid()
{
    const std::vector<TNewGroupRow>& rows = m_rows.Rows();
    ui->gtv->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TNewGroupRow& row = rows[size_t(r)];
        ui->gtv->setItem(r, gcKey, ReadOnlyCell(row.Key));
        ui->gtv->setItem(r, gcName, ReadOnlyCell(row.Name));
        ui->gtv->setItem(r, gcUsed, ReadOnlyCell(row.Used));
        ui->gtv->setItem(r, gcIndex, ReadOnlyCell(row.Index));
        // A value item exists even under a box. The shape rows, which never get a box, are read
        // and written through it.
        ui->gtv->setItem(r, gcValue, new QTableWidgetItem(row.Value));
        // ZH is handled only by GroupNumberBox, even when its item has children.
        if (row.Key.compare(QLatin1String("ZH"), Qt::CaseInsensitive) == 0) {
            GroupNumberBox(r, row.Value);
            continue;
        }
        // The shape rows have no item, so they stay plain text cells.
        if (!row.Item || row.Item->Count() == 0)
            continue;
        // A choice list: its values in a box, fixed for "key" items.
        auto* box = new QComboBox(ui->gtv);
        for (int i = 0; i < row.Item->Count(); ++i)
            box->addItem(row.Item->GetChild(i)->GetValue());
        // The box is editable unless valuetype is "key", compared case-insensitively.
        box->setEditable(row.Item->GetAttrValue(QStringLiteral("valuetype")).compare(QLatin1String("key"), Qt::CaseInsensitive) != 0);
        // For a value not in the list, findText gives -1 and the box shows no selection. An
        // editable box then shows the text through setEditText.
        box->setCurrentIndex(box->findText(row.Value));
        if (box->isEditable())
            box->setEditText(row.Value);
        ui->gtv->setCellWidget(r, gcValue, box);
        // Connected only after the initial index is set, so filling the box does not call
        // ShapeChosen.
        if (row.Key.compare(QLatin1String("SS"), Qt::CaseInsensitive) == 0)
            connect(box, &QComboBox::currentTextChanged, this, &TfrmNewTest::ShapeChosen);
    }
    // Shows the names the constructor filled in and hides the shape rows whose names are empty.
    ShowShapeRows();
}

void TfrmNewTest::GroupNumberBox(int r, const QString& value)
{
    QStringList numbers;
    bool open = true;
    // Without online numbers, or with an empty list, the plain value cell stays.
    if (!m_test.OnlineGroupNumbers(numbers, open) || numbers.isEmpty())
        return;
    // The online group numbers; a closed list accepts only them.
    auto* box = new QComboBox(ui->gtv);
    box->addItems(numbers);
    box->setEditable(open);
    box->setCurrentIndex(box->findText(value));
    if (box->isEditable())
        box->setEditText(value);
    ui->gtv->setCellWidget(r, gcValue, box);
}

QString TfrmNewTest::CellText(const QString& key) const
{
    const int r = m_rows.RowOf(key);
    if (r < 0)
        return QString();
    if (auto* box = qobject_cast<QComboBox*>(ui->gtv->cellWidget(r, gcValue)))
        return box->currentText();
    return ui->gtv->item(r, gcValue)->text();
}

void TfrmNewTest::SetCellText(const QString& key, const QString& text)
{
    const int r = m_rows.RowOf(key);
    if (r < 0)
        return;
    if (auto* box = qobject_cast<QComboBox*>(ui->gtv->cellWidget(r, gcValue))) {
        // A fixed box selects only a listed text; an unlisted one clears its selection.
        if (box->isEditable())
            box->setEditText(text);
        else
            box->setCurrentIndex(box->findText(text));
    } else {
        ui->gtv->item(r, gcValue)->setText(text);
    }
}

// m_rows is brought level with the grid first. FillShape then replaces the shape rows' typed
// values with the chosen shape's stored ones. A name that matches no shape changes nothing.
void TfrmNewTest::ShapeChosen(const QString& name)
{
    ReadGrid();
    m_rows.FillShape(name);
    ShowShapeRows();
}

void TfrmNewTest::ShowShapeRows()
{
    for (int n = 0; n < 3; ++n) {
        const int r = m_rows.RowOf(QStringLiteral("SP%1").arg(n));
        if (r < 0)
            continue;
        const TNewGroupRow& row = m_rows.Rows()[size_t(r)];
        // The shape rows are plain items, since FillGrid never gives them a box.
        ui->gtv->item(r, gcName)->setText(row.Name);
        ui->gtv->item(r, gcValue)->setText(row.Value);
        // A value the shape does not name has no use: its row is not shown.
        ui->gtv->setRowHidden(r, row.Name.isEmpty());
    }
}

void TfrmNewTest::ReadGrid()
{
    std::vector<TNewGroupRow>& rows = m_rows.Rows();
    // Hidden shape rows are read too; SS takes its box's current text.
    for (TNewGroupRow& row : rows)
        row.Value = CellText(row.Key);
}

bool TfrmNewTest::Confirm()
{
    ReadGrid();
    QString code;
    try {
        // May throw when a numeric record item does not parse; the error is shown and the dialog
        // stays open.
        code = m_rows.RecordCode();
        if (m_test.Store().GroupExists(code)) {
            sys().Dialogs()->ShowError(Utf8("组号 ") + code + Utf8(" 已经存在!"));
            return false;
        }
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
    // Only accepted here; the values reach the test later through Apply.
    accept();
    return true;
}

void TfrmNewTest::Apply()
{
    m_rows.Apply();
}

bool TfrmNewTest::Execute(TMethodTest& test)
{
    // The dialog lives on the stack for the call. Apply reads the rows that Confirm last filled
    // from the grid.
    TfrmNewTest dialog(test, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Runs only after OK, so cancelling leaves the test's parameters untouched.
    dialog.Apply();
    return true;
}

} // namespace TestMethod
