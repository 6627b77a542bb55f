#pragma once

#include "package/model/SettingsRows.h"
#include "package/ui/BaseForm.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
namespace Ui {
class TfrmAxisSettings;
}

// "坐标轴设置": a chart's initial axis settings as a grid grouped by
// category (groups always expanded), one editor per row found by its key:
// a line of text, or a list of choices shown by caption. The owner lays out
// the rows and reads the values back after OK.
class QUENDA_EXPORT TfrmAxisSettings : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmAxisSettings(const std::vector<TSettingsGroup>& groups, QWidget* parent = nullptr);
    ~TfrmAxisSettings() override;

    // A row's value: the text typed, or the id of the first choice with the
    // caption shown (two units of one sign give the first one's id); a
    // stored value that no choice has is shown and read back as it is.
    // Empty for a key no row has.
    QString Text(const QString& key) const;
    // Enters a value as the operator does: types the text, or picks the choice with that caption.
    void SetValue(const QString& key, const QString& value);
    // The editor of a row by key (a QLineEdit or a QComboBox), nullptr when none.
    QWidget* Editor(const QString& key) const;
    QTreeWidget* Grid() const;

private:
    QTreeWidgetItem* AddGroup(const QString& category);
    void AddRow(QTreeWidgetItem* group, const TSettingsRow& row);
    QLineEdit* TextEditor(const QString& text);
    QComboBox* ListEditor(const QList<QPair<QString, QString>>& entries, const QString& current);

    std::unique_ptr<Ui::TfrmAxisSettings> ui;
};
