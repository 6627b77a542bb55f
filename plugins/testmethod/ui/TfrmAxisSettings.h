#pragma once

#include "AxisSettings.h"

#include "ui/BaseForm.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QTreeWidgetItem;
namespace Ui {
class TfrmAxisSettings;
}

namespace TestMethod {

class TAxisList;

// "坐标轴设置": the chart's initial axis maxima, units and kinds, as a grid
// grouped by category (groups always expanded). Rows are found by key: TIME,
// LOAD, STRENGTH (maxima; the load in kN), TIME_UT, LOAD_UT, STRENGTH_UT
// (the units of each kind's unit type, shown by sign) and Y, X (the kinds,
// shown by display text).
class TfrmAxisSettings : public TfrmBaseForm
{
    Q_OBJECT
public:
    // The kinds are borrowed for the lists of units and kinds.
    TfrmAxisSettings(const TAxisList& kinds, const TAxisSettingsData& data, QWidget* parent = nullptr);
    ~TfrmAxisSettings() override;

    // The record read back: a sign becomes the id of the first unit of the
    // list with that sign, a display text that kind's key; a text matching
    // no entry is taken unchanged.
    TAxisSettingsData Data() const;

    // The editor of a row by key (a QLineEdit or a QComboBox), nullptr when none.
    QWidget* Editor(const QString& key) const;

private:
    QTreeWidgetItem* AddGroup(const QString& category);
    void AddRow(QTreeWidgetItem* group, const QString& key, const QString& name, QWidget* editor);
    QLineEdit* TextEditor(const QString& text);
    // Entries (caption, key or id); shows the caption of current, or current itself.
    QComboBox* ListEditor(const QList<QPair<QString, QString>>& entries, const QString& current);
    QList<QPair<QString, QString>> UnitsOf(const QString& unitType) const;
    QString TextOf(const QString& key) const;
    QString ChosenOf(const QString& key) const;

    std::unique_ptr<Ui::TfrmAxisSettings> ui;
};

} // namespace TestMethod
