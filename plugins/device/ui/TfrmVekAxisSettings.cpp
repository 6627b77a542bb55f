/*
 * Shows the rows that VekAxisSettings::Rows derives from an axis list and a settings record as a
 * tree with one category and three columns: name, value and a hidden key. GetAxisData turns the
 * edited values back into a record with VekAxisSettings::ReadBack. SetAxisData must run first,
 * because it keeps the list's load key, the record and the row vector that GetAxisData copies and
 * overwrites. SetValue finds a row by its key, letter case ignored, and writes into the value
 * column where an operator's edit would land.
 */
#include "ui/TfrmVekAxisSettings.h"

#include "ui_TfrmVekAxisSettings.h"

#include "model/AxisList.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// These are the tree's column indexes; kKey holds each row's key and is hidden in the constructor.
enum { kName = 0, kValue = 1, kKey = 2 };

// Names are read-only: their column gets no editor.
class TReadOnlyColumn : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

} // namespace

TfrmVekAxisSettings::TfrmVekAxisSettings(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekAxisSettings>())
{
    ui->setupUi(this);
    ui->grid->setColumnHidden(kKey, true);
    ui->grid->header()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
    ui->grid->header()->setMinimumSectionSize(80);
    // Every trigger opens an editor, but the delegate on the name column creates none, so only
    // values can change.
    ui->grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui->grid->setItemDelegateForColumn(kName, new TReadOnlyColumn(ui->grid));
    connect(ui->btn3, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmVekAxisSettings::~TfrmVekAxisSettings() = default;

QTreeWidget* TfrmVekAxisSettings::Grid() const
{
    return ui->grid;
}

void TfrmVekAxisSettings::SetAxisData(const TAxisList& axes, const TAxisSettingsData& data)
{
    m_loadKey = axes.LoadKey();
    m_data = data;
    m_rows = VekAxisSettings::Rows(axes, data);
    // Clearing first means a second call replaces the rows instead of adding a second category, so
    // the tree always has one top-level item.
    ui->grid->clear();
    auto* category = new QTreeWidgetItem(ui->grid, {VekAxisSettings::kCategory});
    category->setFirstColumnSpanned(true);
    for (const TAxisSettingsRow& row : m_rows) {
        auto* item = new QTreeWidgetItem(category, {row.Name, row.Value, row.Key});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    ui->grid->expandAll();
}

void TfrmVekAxisSettings::SetValue(const QString& key, const QString& value)
{
    QTreeWidgetItem* category = ui->grid->topLevelItem(0);
    // Every child whose key matches gets the value, so duplicate keys are all set. With no
    // category the loop does nothing.
    for (int i = 0; category && i < category->childCount(); ++i)
        if (category->child(i)->text(kKey).compare(key, Qt::CaseInsensitive) == 0)
            category->child(i)->setText(kValue, value);
}

TAxisSettingsData TfrmVekAxisSettings::GetAxisData() const
{
    // Rows are matched to tree children by position, which holds because SetAxisData added them in
    // m_rows order. The loop stops at the shorter count, so any extra row keeps its loaded value.
    std::vector<TAxisSettingsRow> rows = m_rows;
    const QTreeWidgetItem* category = ui->grid->topLevelItem(0);
    for (size_t i = 0; category && i < rows.size() && int(i) < category->childCount(); ++i)
        rows[i].Value = category->child(int(i))->text(kValue).trimmed();
    return VekAxisSettings::ReadBack(rows, m_loadKey, m_data);
}
