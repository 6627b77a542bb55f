#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QMessageBox>
#include <QString>

#include <memory>

// Message box texts of the Chinese user interface.
namespace DialogsMsg {
inline const QString SPrompt = QStringLiteral("系统提示");
inline const QString SErrPrompt = QStringLiteral("出错提示");
inline const QString SMsgDlgYes = QStringLiteral("是(&Y)");
inline const QString SMsgDlgNo = QStringLiteral("否(&N)");
inline const QString SMsgDlgOK = QStringLiteral("确定");
inline const QString SMsgDlgCancel = QStringLiteral("取消");
inline const QString SCannotOpenClipboard = QStringLiteral("Cannot open clipboard");
} // namespace DialogsMsg

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The buttons of a box; a box lays them out in this order, left to right.
enum TMsgDlgBtn : unsigned { mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3 };
using TMsgDlgButtons = unsigned;

// The modal results of the buttons (0: closed otherwise).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The message box. Its buttons carry the component names "Yes", "No", "OK"
// and "Cancel"; Ctrl+C beeps and copies the box as plain text.
class QUENDA_EXPORT TMessageForm : public QMessageBox
{
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    // The modal result of the button that closed the box (mrNone before).
    int ModalResult() const;
    // The button of that component name, nullptr when the box has none.
    QAbstractButton* Button(const QString& name) const;
    // The copy text: caption, message and button captions ("&" removed)
    // between divider lines of 27 "-".
    QString ClipboardText() const;
    // Empties the clipboard and puts ClipboardText() on it; raises Exception
    // with SCannotOpenClipboard when there is no clipboard. Virtual: a box on a
    // platform with a clipboard of its own replaces it.
    virtual void WriteToClipBoard() const;

    // Room a window manager's title bar takes besides the title (its icon and
    // buttons), in pixels.
    static constexpr int kTitleBarRoom = 160;
    // The least width that shows the whole title in a window manager's title bar.
    int TitleWidth() const;

protected:
    // A short message would make the box narrower than its title, which a
    // window manager then cuts ("系… 示"): the box is widened to TitleWidth()
    // whenever QMessageBox has sized it (shown, laid out, restyled).
    bool event(QEvent* event) override;
    // Ctrl+C copies the box; a copy that fails is shown in an error box of its
    // own, so that no exception leaves the handler.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Widens the box to TitleWidth(); on the first show, about its centre.
    void WidenForTitle(bool keepCentre);
};

// Builds the box: caption (the application title when empty), icon of the
// type, the buttons in the fixed order; default button OK, else Yes; Escape
// and the close button give Cancel, else No, else OK.
QUENDA_EXPORT std::unique_ptr<TMessageForm> CreateMessageDialog(const QString& msg, const QString& caption,
                                                                 TMsgDlgType type, TMsgDlgButtons buttons);
// Shows the box modally, centred on the screen; returns the modal result.
QUENDA_EXPORT int MessageDlg(const QString& msg, const QString& caption, TMsgDlgType type, TMsgDlgButtons buttons);
// The same placed at x (when >= 0) and y (when >= 0); help context and file are kept on the box.
QUENDA_EXPORT int MessageDlgPosHelp(const QString& msg, const QString& caption, TMsgDlgType type,
                                    TMsgDlgButtons buttons, int helpCtx, int x, int y, const QString& helpFileName);

QUENDA_EXPORT void MessageOK(const QString& msg);
QUENDA_EXPORT void MessageErr(const QString& msg);
QUENDA_EXPORT int MessageYesNo(const QString& msg, const QString& caption);
QUENDA_EXPORT void MessageInputErr(const QString& msg);
// The text trimmed, every ":" removed.
QUENDA_EXPORT QString GetTitleText(const QString& text);
