#pragma once

#include <QDialog>

#include <memory>

class TfrmUILayout;

namespace Ui {
class TfrmUILayoutSettings;
}

// The layout designer's dialog ("界面布局"): the designer fills pnl1; OK
// ("确定", btn2) closes it only when the designer saved the layout (its
// CheckData), otherwise it stays open without a message; "取消" (btn4)
// closes it with nothing written. The designer goes with the dialog.
class TfrmUILayoutSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUILayoutSettings(QWidget* parent = nullptr);
    ~TfrmUILayoutSettings() override;

    // Hands the loaded test's file to the designer (which loads it) and shows the dialog.
    void ShowFile(const QString& fileName);
    // The designer's file without showing the dialog (ShowFile's first half).
    void SetFile(const QString& fileName);
    TfrmUILayout* Designer() const { return m_designer; }
    // OK: accepted when the designer saved.
    void OkClicked();

private:
    std::unique_ptr<Ui::TfrmUILayoutSettings> ui;
    TfrmUILayout* m_designer = nullptr; // a child of pnl1: freed with the dialog
};
