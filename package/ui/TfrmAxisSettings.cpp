/*
 * Builds a settings dialog as a tree grid: each group is a bold top-level row, and each setting is
 * a child row whose value cell holds a line edit, or a combo box when the row has choices. The
 * category and key columns stay hidden, and each editor's object name is its row key. Text and
 * SetValue find an editor by that key through SameKey, read back a combo box's id, and set a combo
 * box by caption.
 */
#include "package/ui/TfrmAxisSettings.h"

#include "ui_TfrmAxisSettings.h"

#include "package/files/KeyCompare.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

namespace {
// Column order of the grid; kCategory and kKey are hidden, so only name and value show.
enum Column { kCategory, kKey, kName, kValue };
}

TfrmAxisSettings::TfrmAxisSettings(const std::vector<TSettingsGroup>& groups, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmAxisSettings>())
{
    ui->setupUi(this);
    ui->grid->setColumnHidden(kCategory, true);
    ui->grid->setColumnHidden(kKey, true);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (const TSettingsGroup& group : groups) {
        QTreeWidgetItem* item = AddGroup(group.Category);
        for (const TSettingsRow& row : group.Rows)
            AddRow(item, row);
    }
    ui->grid->expandAll();
    ui->grid->header()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
    // Centres the dialog on the parent's window.
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

TfrmAxisSettings::~TfrmAxisSettings() = default;

QTreeWidget* TfrmAxisSettings::Grid() const
{
    return ui->grid;
}

QTreeWidgetItem* TfrmAxisSettings::AddGroup(const QString& category)
{
    auto* group = new QTreeWidgetItem(ui->grid);
    group->setText(kCategory, category);
    group->setText(kName, category);
    QFont bold = group->font(kName);
    bold.setBold(true);
    group->setFont(kName, bold);
    // Group rows are enabled but can be neither selected nor edited.
    group->setFlags(Qt::ItemIsEnabled);
    return group;
}

void TfrmAxisSettings::AddRow(QTreeWidgetItem* group, const TSettingsRow& row)
{
    auto* item = new QTreeWidgetItem(group);
    // Each row carries its group's category in the hidden column.
    item->setText(kCategory, group->text(kCategory));
    item->setText(kKey, row.Key);
    item->setText(kName, row.Name);
    QWidget* editor = row.Choices.isEmpty() ? static_cast<QWidget*>(TextEditor(row.Value))
                                            : static_cast<QWidget*>(ListEditor(row.Choices, row.Value));
    // The object name is what Editor matches the key against.
    editor->setObjectName(row.Key);
    ui->grid->setItemWidget(item, kValue, editor);
}

QLineEdit* TfrmAxisSettings::TextEditor(const QString& text)
{
    auto* edit = new QLineEdit(text, ui->grid);
    edit->setFrame(false);
    return edit;
}

QComboBox* TfrmAxisSettings::ListEditor(const QList<QPair<QString, QString>>& entries, const QString& current)
{
    auto* box = new QComboBox(ui->grid);
    int chosen = -1;
    for (const auto& [caption, id] : entries) {
        // Only the first entry whose id matches is chosen; later duplicates are ignored.
        if (chosen < 0 && SameKey(id, current))
            chosen = box->count();
        box->addItem(caption, id);
    }
    // A stored value that no entry has is shown and read back as it is.
    if (chosen < 0 && !current.isEmpty()) {
        chosen = box->count();
        box->addItem(current, current);
    }
    // With an empty current value and no match, chosen stays -1 and the box shows no selection.
    box->setCurrentIndex(chosen);
    return box;
}

QWidget* TfrmAxisSettings::Editor(const QString& key) const
{
    for (QWidget* editor : ui->grid->findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(editor) || qobject_cast<QComboBox*>(editor)) && SameKey(editor->objectName(), key))
            return editor;
    return nullptr;
}

QString TfrmAxisSettings::Text(const QString& key) const
{
    QWidget* editor = Editor(key);
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit->text();
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box)
        return QString();
    // Maps the shown caption back to its id, e.g. caption "Linear" with id "lin" returns "lin";
    // with repeated captions the first one's id wins.
    const int first = box->findText(box->currentText(), Qt::MatchExactly);
    return first >= 0 ? box->itemData(first).toString() : box->currentText();
}

void TfrmAxisSettings::SetValue(const QString& key, const QString& value)
{
    QWidget* editor = Editor(key);
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(value);
    else if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(box->findText(value, Qt::MatchExactly));
}
