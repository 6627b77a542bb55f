#pragma once

#include "shell/display/DisplayBackground.h"
#include "package/ui/BaseForm.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmDisplayBackgroundSettings;
}
class QTreeWidgetItem;

// The colours and settings of a display window. Its rows come from the
// element DISPLAYBACKGROUND of App.xml (key, label "chs", group "cate"),
// shown under a row of their group in the order the groups first appear;
// a row key containing "COLOR" gets a colour list, "ISAUTOSAVE" the choice
// of "True" and "False", any other a text field. Rows are found by key
// without regard to letter case; a value without row keeps its value.
class TfrmDisplayBackgroundSettings : public TfrmBaseForm
{
    Q_OBJECT
public:
    // Reads App.xml of the program folder; raises "not found XML node name
    // DISPLAYBACKGROUND" when it has no such element.
    explicit TfrmDisplayBackgroundSettings(QWidget* parent = nullptr, const QString& appXml = QString());
    ~TfrmDisplayBackgroundSettings() override;

    // The dialog "背景设置" over parent, filled from the record; after OK the
    // record takes what was edited and the answer is true.
    static bool Edit(QWidget* parent, TDisplayBackground& background);

    void SetBackground(const TDisplayBackground& background);
    // The record as edited; fields without row keep what the record had.
    void GetBackground(TDisplayBackground& background) const;

    // The position of a key's row among all rows (any case); -1 when there is none.
    int RowOf(const QString& key) const;
    QString RowText(const QString& key) const;
    void SetRowText(const QString& key, const QString& text);

private:
    // The group row of a category, made below the others when new.
    QTreeWidgetItem* Group(const QString& category);
    void AddRow(const QString& category, const QString& key, const QString& label);
    QTreeWidgetItem* Row(const QString& key) const;

    std::unique_ptr<Ui::TfrmDisplayBackgroundSettings> ui;
    TDisplayBackground m_record;
    std::vector<QTreeWidgetItem*> m_rows; // the value rows in order (owned by the grid)
};
