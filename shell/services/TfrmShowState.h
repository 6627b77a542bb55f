#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmShowState;
}
class QPlainTextEdit;

// A memo window on top of the main window: the test-process log and the
// device-status report. It holds one OK action; the OK button shows exactly
// while an action is set, runs it and closes the window; cancel closes it.
class TfrmShowState : public QDialog
{
    Q_OBJECT
public:
    using TAction = std::function<void(QObject* sender)>;

    explicit TfrmShowState(QWidget* owner = nullptr);
    ~TfrmShowState() override;

    // A non-empty caption replaces the OK button's caption.
    void SetOKAction(const QString& caption, TAction action);
    QPlainTextEdit* Memo() const;
    // Adds lines at the end of the memo.
    void AddLine(const QString& line);
    void ClearLines();
    QStringList Lines() const;
    // Shows the window (not modally) centred on its owner.
    void ShowCentred();

private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmShowState> ui;
    TAction m_okAction;
};
