/*
 * Builds a dialog that edits a TAxisSettingsData as a tree of three groups: text editors for the
 * initial axis values, combo boxes of units filtered by each axis kind's unit type, and combo
 * boxes of the kinds present in the given TAxisList. Each editor is a widget in the value column
 * whose object name is its row key. Data reads the record back by finding children by that name,
 * so the dialog keeps no editor pointers. The load value is shown in kilonewtons and converted
 * back to newtons on the way out; the other values pass through as text.
 */
#include "TfrmAxisSettings.h"
#include "ui_TfrmAxisSettings.h"

#include "AxisList.h"

#include "db/DataSet.h"
#include "intf/SysDataIntf.h"
#include "registry/Sys.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

namespace TestMethod {

namespace {

// Column order of the grid. Category and key are hidden; name and value are shown.
enum Column { kCategory, kKey, kName, kValue };

QString DisplayOf(const TAxisList& kinds, const char* key)
{
    // A key that the list has no kind for is shown as the key itself.
    const TAxisType* kind = kinds.Kind(QString::fromLatin1(key));
    return kind ? kind->GetDisplay() : QString::fromLatin1(key);
}

QString UnitTypeOf(const TAxisList& kinds, const char* key)
{
    const TAxisType* kind = kinds.Kind(QString::fromLatin1(key));
    // Without a kind the unit type is empty, so UnitsOf then matches only units whose utid is
    // empty.
    return kind ? kind->UnitType : QString();
}

} // namespace

TfrmAxisSettings::TfrmAxisSettings(const TAxisList& kinds, const TAxisSettingsData& data, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmAxisSettings>())
{
    ui->setupUi(this);
    // The hidden columns still carry each row's category and key text.
    ui->grid->setColumnHidden(kCategory, true);
    ui->grid->setColumnHidden(kKey, true);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    QTreeWidgetItem* initial = AddGroup(QStringLiteral("1.坐标初始值"));
    AddRow(initial, QStringLiteral("TIME"), QStringLiteral("时间轴初始值(s)"), TextEditor(data.TimeValue));
    // The stored newton value is shown in kN; Data converts it back with KiloNewtonToNewtonText.
    AddRow(initial, QStringLiteral("LOAD"), QStringLiteral("载荷轴初始值(kN)"),
           TextEditor(NewtonToKiloNewtonText(data.LoadValue)));
    AddRow(initial, QStringLiteral("STRENGTH"), QStringLiteral("强度轴初始值(MPa)"), TextEditor(data.StrengthValue));

    QTreeWidgetItem* units = AddGroup(QStringLiteral("2.坐标初始单位"));
    AddRow(units, QStringLiteral("TIME_UT"), QStringLiteral("时间轴初始单位"),
           ListEditor(UnitsOf(UnitTypeOf(kinds, TAxisList::kTime)), data.TimeUnit));
    AddRow(units, QStringLiteral("LOAD_UT"), QStringLiteral("载荷轴初始单位"),
           ListEditor(UnitsOf(UnitTypeOf(kinds, TAxisList::kLoad)), data.LoadUnit));
    AddRow(units, QStringLiteral("STRENGTH_UT"), QStringLiteral("强度轴初始单位"),
           ListEditor(UnitsOf(UnitTypeOf(kinds, TAxisList::kStrength)), data.StrengthUnit));

    QList<QPair<QString, QString>> kindEntries;
    // Only kinds the list actually has are offered for X and Y. A stored kind outside them still
    // appears through ListEditor's fallback entry.
    for (const char* key : {TAxisList::kTime, TAxisList::kLoad, TAxisList::kStrength}) {
        if (kinds.Kind(QString::fromLatin1(key)))
            kindEntries.append({DisplayOf(kinds, key), QString::fromLatin1(key)});
    }
    QTreeWidgetItem* types = AddGroup(QStringLiteral("3.坐标轴初始类型"));
    AddRow(types, QStringLiteral("Y"), QStringLiteral("Y轴初始类型"), ListEditor(kindEntries, data.YKind));
    AddRow(types, QStringLiteral("X"), QStringLiteral("X轴初始类型"), ListEditor(kindEntries, data.XKind));

    ui->grid->expandAll();
    ui->grid->header()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
    // Centres the dialog on the parent's top-level window.
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

TfrmAxisSettings::~TfrmAxisSettings() = default;

QTreeWidgetItem* TfrmAxisSettings::AddGroup(const QString& category)
{
    auto* group = new QTreeWidgetItem(ui->grid);
    group->setText(kCategory, category);
    group->setText(kName, category);
    QFont bold = group->font(kName);
    bold.setBold(true);
    group->setFont(kName, bold);
    // Flags of only ItemIsEnabled make group rows neither selectable nor editable.
    group->setFlags(Qt::ItemIsEnabled);
    return group;
}

void TfrmAxisSettings::AddRow(QTreeWidgetItem* group, const QString& key, const QString& name, QWidget* editor)
{
    auto* row = new QTreeWidgetItem(group);
    row->setText(kCategory, group->text(kCategory));
    row->setText(kKey, key);
    row->setText(kName, name);
    // The object name is the lookup key for Editor, so every key must be unique within the dialog.
    editor->setObjectName(key);
    ui->grid->setItemWidget(row, kValue, editor);
}

QLineEdit* TfrmAxisSettings::TextEditor(const QString& text)
{
    // The editor is parented under the grid, inside the dialog, so findChild called on the dialog
    // reaches it.
    auto* edit = new QLineEdit(text, ui->grid);
    edit->setFrame(false);
    return edit;
}

QComboBox* TfrmAxisSettings::ListEditor(const QList<QPair<QString, QString>>& entries, const QString& current)
{
    auto* box = new QComboBox(ui->grid);
    int chosen = -1;
    // Selects the first entry whose id matches the current value case-insensitively. For example,
    // a current value of "kn" selects an entry with id "KN".
    for (const auto& [caption, id] : entries) {
        if (chosen < 0 && id.compare(current, Qt::CaseInsensitive) == 0)
            chosen = box->count();
        box->addItem(caption, id);
    }
    // A stored value that no entry has is shown and read back as it is.
    if (chosen < 0 && !current.isEmpty()) {
        chosen = box->count();
        box->addItem(current, current);
    }
    // With no match and an empty current value the index stays -1. The box then shows nothing and
    // ChosenOf returns an empty string.
    box->setCurrentIndex(chosen);
    return box;
}

QList<QPair<QString, QString>> TfrmAxisSettings::UnitsOf(const QString& unitType) const
{
    QList<QPair<QString, QString>> units;
    TDataSet& list = *sys().SysData()->UnitList();
    // Turns filtering off to scan the whole unit list. The filter is not restored, and the cursor
    // is left at the end. Each match becomes a (sign, id) entry.
    list.SetFiltered(false);
    for (list.First(); !list.Eof(); list.Next()) {
        if (list.FieldValue(QStringLiteral("utid")).toString().compare(unitType, Qt::CaseInsensitive) == 0)
            units.append({list.FieldValue(QStringLiteral("sign")).toString(),
                          list.FieldValue(QStringLiteral("id")).toString()});
    }
    return units;
}

QWidget* TfrmAxisSettings::Editor(const QString& key) const
{
    // findChild searches recursively by object name and returns the first widget with that name.
    return findChild<QWidget*>(key);
}

QString TfrmAxisSettings::TextOf(const QString& key) const
{
    auto* edit = qobject_cast<QLineEdit*>(Editor(key));
    return edit ? edit->text() : QString();
}

QString TfrmAxisSettings::ChosenOf(const QString& key) const
{
    auto* box = qobject_cast<QComboBox*>(Editor(key));
    if (!box)
        return QString();
    // The first entry with the shown text: two units of one sign give the first one's id.
    const int first = box->findText(box->currentText(), Qt::MatchExactly);
    return first >= 0 ? box->itemData(first).toString() : box->currentText();
}

TAxisSettingsData TfrmAxisSettings::Data() const
{
    TAxisSettingsData data;
    data.TimeValue = TextOf(QStringLiteral("TIME"));
    // Converts the kN text back to newtons.
    data.LoadValue = KiloNewtonToNewtonText(TextOf(QStringLiteral("LOAD")));
    data.StrengthValue = TextOf(QStringLiteral("STRENGTH"));
    data.TimeUnit = ChosenOf(QStringLiteral("TIME_UT"));
    data.LoadUnit = ChosenOf(QStringLiteral("LOAD_UT"));
    data.StrengthUnit = ChosenOf(QStringLiteral("STRENGTH_UT"));
    data.YKind = ChosenOf(QStringLiteral("Y"));
    data.XKind = ChosenOf(QStringLiteral("X"));
    return data;
}

} // namespace TestMethod
