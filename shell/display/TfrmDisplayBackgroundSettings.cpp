/*
 * Edits a TDisplayBackground in a tree of key/value rows whose categories, keys and labels come
 * from ReadDisplayBackgroundRows. Edit runs the dialog modally. SetBackground keeps the record and
 * writes each known field into the row of its key. On OK, GetBackground starts from that record
 * and overwrites only the fields whose key has a row. Keys containing COLOR get an editable combo
 * of colour names, ISAUTOSAVE a True/False combo, and other rows are edited in place as text.
 */
#include "shell/display/TfrmDisplayBackgroundSettings.h"
#include "ui_TfrmDisplayBackgroundSettings.h"

#include "shell/display/DisplayBackgroundRows.h"

#include "package/files/Format.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace {

// These names fill the editable colour combos; typed text is accepted as well. Either way the text
// goes through DisplayColor::FromText on reading back.
const char* const kColorNames[] = {"clBlack", "clMaroon", "clGreen",  "clOlive", "clNavy",       "clPurple",
                                   "clTeal",  "clGray",   "clSilver", "clRed",   "clLime",       "clYellow",
                                   "clBlue",  "clFuchsia", "clAqua",  "clWhite", "clMoneyGreen", "clSkyBlue",
                                   "clCream", "clMedGray"};

// The group and key columns are hidden: a group shows as a row of its own
// above its rows.
enum Column { kName, kValue, kCategory, kKey };

} // namespace

bool TfrmDisplayBackgroundSettings::Edit(QWidget* parent, TDisplayBackground& background)
{
    // The background is changed only when the dialog is accepted.
    TfrmDisplayBackgroundSettings dialog(parent);
    dialog.setWindowTitle(QStringLiteral("背景设置"));
    dialog.SetBackground(background);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.GetBackground(background);
    return true;
}

TfrmDisplayBackgroundSettings::TfrmDisplayBackgroundSettings(QWidget* parent, const QString& appXml)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmDisplayBackgroundSettings>())
{
    ui->setupUi(this);
    ui->grid->setColumnHidden(kCategory, true);
    ui->grid->setColumnHidden(kKey, true);
    connect(ui->btn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btn4, &QPushButton::clicked, this, &QDialog::reject);

    // Rows grouped by their category, in the order the categories first appear.
    for (const TDisplayBackgroundRow& row : ReadDisplayBackgroundRows(appXml))
        AddRow(row.Category, row.Key, row.Label);
    ui->grid->expandAll();
    ui->grid->header()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
    ui->grid->header()->setSectionResizeMode(kValue, QHeaderView::Stretch);
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

TfrmDisplayBackgroundSettings::~TfrmDisplayBackgroundSettings() = default;

QTreeWidgetItem* TfrmDisplayBackgroundSettings::Group(const QString& category)
{
    QTreeWidget* grid = ui->grid;
    // Groups are found by the hidden category column; a group is made the first time its category
    // appears.
    for (int i = 0; i < grid->topLevelItemCount(); ++i) {
        if (grid->topLevelItem(i)->text(kCategory) == category)
            return grid->topLevelItem(i);
    }
    auto* group = new QTreeWidgetItem(grid);
    group->setText(kName, category);
    group->setText(kCategory, category);
    group->setFlags(Qt::ItemIsEnabled);
    QFont bold = group->font(kName);
    bold.setBold(true);
    group->setFont(kName, bold);
    // The group's name spans the whole row, so the group shows as a heading line.
    group->setFirstColumnSpanned(true);
    return group;
}

void TfrmDisplayBackgroundSettings::AddRow(const QString& category, const QString& key, const QString& label)
{
    auto* item = new QTreeWidgetItem(Group(category));
    item->setText(kName, label);
    item->setText(kCategory, category);
    item->setText(kKey, key);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m_rows.push_back(item);
    const QString upper = key.toUpper();
    // The key is matched in upper case. For example, "RBKCOLOR" gets an editable colour combo,
    // "ISAUTOSAVE" a fixed True/False combo, and "REFRESHTIME" an editable text cell.
    if (upper.contains(QStringLiteral("COLOR")) || upper == QStringLiteral("ISAUTOSAVE")) {
        auto* box = new QComboBox(ui->grid);
        box->setEditable(upper.contains(QStringLiteral("COLOR")));
        if (box->isEditable()) {
            for (const char* colour : kColorNames)
                box->addItem(QString::fromLatin1(colour));
        } else {
            box->addItems({QStringLiteral("True"), QStringLiteral("False")});
        }
        ui->grid->setItemWidget(item, kValue, box);
    } else {
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

QTreeWidgetItem* TfrmDisplayBackgroundSettings::Row(const QString& key) const
{
    for (QTreeWidgetItem* item : m_rows) {
        // Keys match case-insensitively, and the first row wins for duplicate keys.
        if (item->text(kKey).compare(key, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

int TfrmDisplayBackgroundSettings::RowOf(const QString& key) const
{
    QTreeWidgetItem* item = Row(key);
    // This gives the index in m_rows, or -1 when the key has no row. Callers use it only to test
    // whether a row exists.
    return item ? int(std::find(m_rows.begin(), m_rows.end(), item) - m_rows.begin()) : -1;
}

QString TfrmDisplayBackgroundSettings::RowText(const QString& key) const
{
    QTreeWidgetItem* item = Row(key);
    if (!item)
        return QString();
    // A combo row gives its current text, which for an editable combo includes typed text.
    if (auto* box = qobject_cast<QComboBox*>(ui->grid->itemWidget(item, kValue)))
        return box->currentText();
    return item->text(kValue);
}

void TfrmDisplayBackgroundSettings::SetRowText(const QString& key, const QString& text)
{
    QTreeWidgetItem* item = Row(key);
    if (!item)
        return;
    if (auto* box = qobject_cast<QComboBox*>(ui->grid->itemWidget(item, kValue))) {
        // MatchFixedString matches case-insensitively, so "true" selects "True". Text that is not
        // found is typed into an editable combo and ignored by the True/False combo.
        const int index = box->findText(text, Qt::MatchFixedString);
        if (index >= 0)
            box->setCurrentIndex(index);
        else if (box->isEditable())
            box->setEditText(text);
        return;
    }
    item->setText(kValue, text);
}

void TfrmDisplayBackgroundSettings::SetBackground(const TDisplayBackground& background)
{
    m_record = background;
    // Keys without a row are skipped by SetRowText.
    SetRowText(QStringLiteral("REFRESHTIME"), FormatStr(double(background.RefreshTime), 2));
    SetRowText(QStringLiteral("ISAUTOSAVE"), background.IsAutoSave ? QStringLiteral("True") : QStringLiteral("False"));
    SetRowText(QStringLiteral("FONTCOLOR"), DisplayColor::ToText(background.FontColor));
    SetRowText(QStringLiteral("UFONTCOLOR"), DisplayColor::ToText(background.UnitFontColor));
    SetRowText(QStringLiteral("BKCOLOR"), DisplayColor::ToText(background.BkColor));
    SetRowText(QStringLiteral("RFONTCOLOR"), DisplayColor::ToText(background.RunFontColor));
    SetRowText(QStringLiteral("RUFONTCOLOR"), DisplayColor::ToText(background.RunUnitFontColor));
    SetRowText(QStringLiteral("RBKCOLOR"), DisplayColor::ToText(background.RunBkColor));
}

void TfrmDisplayBackgroundSettings::GetBackground(TDisplayBackground& background) const
{
    // Starting from the kept record preserves every field that has no row in the tree.
    background = m_record;
    auto readColor = [this](const char* key, quint32& color) {
        if (RowOf(QString::fromLatin1(key)) >= 0)
            DisplayColor::FromText(RowText(QString::fromLatin1(key)), color);
    };
    if (RowOf(QStringLiteral("REFRESHTIME")) >= 0) {
        bool ok = false;
        const float value = RowText(QStringLiteral("REFRESHTIME")).trimmed().toFloat(&ok);
        // Text that does not parse gives 0; for example "abc" gives 0, while " 1.5 " gives 1.5
        // after trimming.
        background.RefreshTime = ok ? value : 0;
    }
    if (RowOf(QStringLiteral("ISAUTOSAVE")) >= 0)
        background.IsAutoSave = RowText(QStringLiteral("ISAUTOSAVE")) == QStringLiteral("True");
    readColor("FONTCOLOR", background.FontColor);
    readColor("UFONTCOLOR", background.UnitFontColor);
    readColor("BKCOLOR", background.BkColor);
    readColor("RFONTCOLOR", background.RunFontColor);
    readColor("RUFONTCOLOR", background.RunUnitFontColor);
    readColor("RBKCOLOR", background.RunBkColor);
}
