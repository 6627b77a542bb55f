/*
 * Shows the upload fields of an online configuration, one row per row of the matching, and lets
 * the user choose each field's source. The constructor has the matching build its rows from the
 * ONLINE tree, then gives each row a hidden type key column and a label with an ellipsis button.
 * SelectRow asks ChooseSource for a new kind and source, stores it through the matching and
 * redraws the row with ShowRow. Confirm writes the rows back into the tree and accepts; cancelling
 * never writes them, so the tree stays as it was.
 */
#include "plugins/testmethod/ui/online/TfrmOnLineConfigure.h"

#include "ui_TfrmOnLineConfigure.h"

#include "plugins/testmethod/common/online/OnlineMatching.h"
#include "plugins/testmethod/ui/online/TfrmOnLineConfigureSelect.h"

#include "package/model/ParamAttrItem.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>

namespace TestMethod {

TfrmOnLineConfigure::TfrmOnLineConfigure(TOnlineMatching& matching, TParamAttrItem& online, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmOnLineConfigure>())
    , m_matching(matching)
    , m_online(online)
{
    ui->setupUi(this);
    ui->gtv->setColumnHidden(gcTypeKey, true);
    ui->gtv->verticalHeader()->setVisible(false);
    ui->gtv->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->gtv->horizontalHeader()->setStretchLastSection(true);
    // Builds the rows before the grid is sized to their count.
    m_matching.Load(m_online);
    const int rows = int(m_matching.Rows().size());
    ui->gtv->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = gcKey; c <= gcValue; ++c)
            ui->gtv->setItem(r, c, new QTableWidgetItem());
        // "匹配参数": the source's name with its ellipsis button.
        auto* cell = new QWidget(ui->gtv);
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(4, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(new QLabel(cell), 1);
        auto* button = new QToolButton(cell);
        button->setText(QStringLiteral("..."));
        layout->addWidget(button);
        // The row number is held by value; the rows are fixed once the dialog is built.
        connect(button, &QToolButton::clicked, this, [this, r] { SelectRow(r); });
        ui->gtv->setCellWidget(r, gcValue, cell);
        ShowRow(r);
    }
    // Set after the rows are built; tests can replace it after construction.
    ChooseSource = [this](QString& type, QString& value) {
        return TfrmOnLineConfigureSelect::Execute(m_matching, this, type, value);
    };
    connect(ui->gtv, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { SelectRow(r); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmOnLineConfigure::Confirm);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOnLineConfigure::~TfrmOnLineConfigure() = default;

void TfrmOnLineConfigure::ShowRow(int r)
{
    const TOnlineMatchRow& row = m_matching.Rows()[size_t(r)];
    // A row with neither a type nor a value shows an empty label.
    const QString valueText = row.Type.isEmpty() && row.Value.isEmpty() ? QString() : m_matching.ValueText(row);
    ui->gtv->item(r, gcKey)->setText(row.Key);
    ui->gtv->item(r, gcName)->setText(row.Name);
    ui->gtv->item(r, gcTypeKey)->setText(row.Type);
    ui->gtv->item(r, gcType)->setText(TOnlineMatching::TypeText(row));
    ui->gtv->item(r, gcValueKey)->setText(row.Value);
    // The name shows on the cell's own label, above its ellipsis button.
    if (QWidget* cell = ui->gtv->cellWidget(r, gcValue))
        cell->findChild<QLabel*>()->setText(valueText);
}

void TfrmOnLineConfigure::SelectRow(int r)
{
    // Out-of-range rows and a missing chooser are ignored.
    if (r < 0 || r >= RowCount() || !ChooseSource)
        return;
    ui->gtv->setCurrentCell(r, gcKey);
    // The row's current choice is passed as the starting value; the chooser edits these copies, so
    // a cancel leaves the row unchanged.
    QString type = m_matching.Rows()[size_t(r)].Type;
    QString value = m_matching.Rows()[size_t(r)].Value;
    if (!ChooseSource(type, value))
        return;
    m_matching.Choose(r, type, value);
    ShowRow(r);
}

void TfrmOnLineConfigure::Confirm()
{
    // The tree is written before accept, so Execute's true always means it was rebuilt.
    m_matching.Save(m_online);
    accept();
}

int TfrmOnLineConfigure::RowCount() const
{
    return ui->gtv->rowCount();
}

QString TfrmOnLineConfigure::Cell(int row, int column) const
{
    // The match column holds no item; its text is read from the cell's label.
    if (column == gcValue) {
        const QWidget* cell = ui->gtv->cellWidget(row, column);
        return cell ? cell->findChild<QLabel*>()->text() : QString();
    }
    const QTableWidgetItem* item = ui->gtv->item(row, column);
    return item ? item->text() : QString();
}

bool TfrmOnLineConfigure::Execute(TOnlineMatching& matching, TParamAttrItem& online, QWidget* parent)
{
    TfrmOnLineConfigure dialog(matching, online, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace TestMethod
