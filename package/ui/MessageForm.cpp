/*
 * Builds and shows the system's modal message boxes on top of QMessageBox. CreateMessageDialog
 * adds the requested buttons in the order of kButtonKinds and tags each one with an object name
 * and, in a dynamic property, its modal result. After a click, ModalResult reads that property
 * back. MessageDlgPosHelp places the box, runs it modally and returns that result; the Message*
 * helpers only fix the caption, type and buttons. The form widens itself again each time
 * QMessageBox sizes it, and copies itself to the clipboard on Ctrl+C.
 */
#include "package/ui/MessageForm.h"

#include "package/registry/SysException.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QEvent>

#include <algorithm>

namespace {

// Name of the dynamic property that holds each button's TModalResult: written in
// CreateMessageDialog, read in ModalResult.
const char* const kModalResult = "modalResult";

// Links a button flag to its object name, its caption and the modal result a click on it gives.
struct TButtonKind
{
    TMsgDlgBtn Flag;
    const char* Name;
    const QString* Caption;
    TModalResult Result;
};

// The fixed order of the buttons, left to right.
const TButtonKind kButtonKinds[] = {
    {mbYes, "Yes", &DialogsMsg::SMsgDlgYes, mrYes},
    {mbNo, "No", &DialogsMsg::SMsgDlgNo, mrNo},
    {mbOK, "OK", &DialogsMsg::SMsgDlgOK, mrOk},
    {mbCancel, "Cancel", &DialogsMsg::SMsgDlgCancel, mrCancel},
};

// mtCustom, and any value not listed, falls through to NoIcon.
QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

const QString kDivider = QString(27, QLatin1Char('-')) + QLatin1Char('\n');

} // namespace

TMessageForm::TMessageForm(QWidget* parent)
    : QMessageBox(parent)
{
}

int TMessageForm::ModalResult() const
{
    QAbstractButton* button = clickedButton();
    // A box closed without a button click has no clickedButton and gives mrNone. A button lacking
    // the property also reads as 0, which is mrNone.
    return button ? button->property(kModalResult).toInt() : mrNone;
}

QAbstractButton* TMessageForm::Button(const QString& name) const
{
    // Linear search over the box's buttons; the first one with that object name is returned.
    for (QAbstractButton* button : buttons()) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

QString TMessageForm::ClipboardText() const
{
    QString buttonTexts;
    // Walks kButtonKinds rather than buttons(), so the captions keep the fixed left-to-right
    // order. Each caption loses its "&" markers and is followed by three spaces; for example
    // "&Yes" becomes "Yes   ".
    for (const TButtonKind& kind : kButtonKinds) {
        if (QAbstractButton* button = Button(QLatin1String(kind.Name)))
            buttonTexts += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
    }
    // Layout: divider, title, divider, message, divider, the button captions on one line, divider,
    // with each part ending in a newline.
    return kDivider + windowTitle() + QLatin1Char('\n') + kDivider + text() + QLatin1Char('\n') + kDivider
        + buttonTexts + QLatin1Char('\n') + kDivider;
}

void TMessageForm::WriteToClipBoard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw Exception(DialogsMsg::SCannotOpenClipboard);
    // The clipboard is emptied first, so only this plain text stays on it.
    clipboard->clear();
    clipboard->setText(ClipboardText());
}

int TMessageForm::TitleWidth() const
{
    // Title bars usually show their text in a bold face of the system's size.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    QFont own = this->font();
    own.setBold(true);
    const int text = std::max(QFontMetrics(font).horizontalAdvance(windowTitle()),
                              QFontMetrics(own).horizontalAdvance(windowTitle()));
    return text + kTitleBarRoom;
}

// QMessageBox sets its own fixed size whenever it is shown or its layout or
// style changes; each time, it is widened again after that.
bool TMessageForm::event(QEvent* event)
{
    // The base handler runs first, so QMessageBox has set its own fixed size before it is widened.
    // The base result is returned unchanged.
    const bool result = QMessageBox::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::WindowTitleChange:
        // A hidden box is left alone. Only the Show event asks to keep the centre.
        if (isVisible())
            WidenForTitle(event->type() == QEvent::Show);
        break;
    default:
        break;
    }
    return result;
}

void TMessageForm::WidenForTitle(bool keepCentre)
{
    const int wanted = TitleWidth();
    // Never narrows the box; one that is already wide enough keeps its size.
    if (width() >= wanted)
        return;
    // Moves the box left by half the added width so that it stays centred. For example, a 200 px
    // box that needs 260 px moves 30 px left.
    if (keepCentre)
        move(x() - (wanted - width()) / 2, y());
    // The box is given a fixed size again, with its height unchanged.
    setFixedSize(wanted, height());
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        // Accepted so the key goes no further; the beep confirms the copy.
        event->accept();
        QApplication::beep();
        try {
            WriteToClipBoard();
        } catch (const std::exception& e) {
            // Exceptions that are not std::exception fall to the catch-all, which shows the fixed
            // clipboard text instead.
            MessageErr(ExceptionMessage(e));
        } catch (...) {
            MessageErr(DialogsMsg::SCannotOpenClipboard);
        }
        return;
    }
    // Every other key, Escape and Enter among them, keeps QMessageBox's handling.
    QMessageBox::keyPressEvent(event);
}

std::unique_ptr<TMessageForm> CreateMessageDialog(const QString& msg, const QString& caption, TMsgDlgType type,
                                                  TMsgDlgButtons buttons)
{
    auto box = std::make_unique<TMessageForm>();
    box->setWindowTitle(caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption);
    box->setText(msg);
    // Plain text, so the message is shown literally and never read as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(IconOf(type));
    for (const TButtonKind& kind : kButtonKinds) {
        if (!(buttons & kind.Flag))
            continue;
        // One role for all, so that the platform's button order does not
        // rearrange them; default and escape buttons are set below.
        QPushButton* button = box->addButton(*kind.Caption, QMessageBox::ActionRole);
        button->setObjectName(QLatin1String(kind.Name));
        button->setProperty(kModalResult, int(kind.Result));
    }
    auto first = [&box](std::initializer_list<const char*> names) -> QAbstractButton* {
        for (const char* name : names) {
            if (QAbstractButton* button = box->Button(QLatin1String(name)))
                return button;
        }
        return nullptr;
    };
    // The default is OK, else Yes. A box with neither, such as Cancel alone, gets no default
    // button from this code.
    if (auto* defaultButton = qobject_cast<QPushButton*>(first({"OK", "Yes"})))
        box->setDefaultButton(defaultButton);
    // With no Cancel, No or OK (Yes alone, for example) this passes nullptr. For mbYes | mbNo the
    // default is Yes and Escape gives No.
    box->setEscapeButton(first({"Cancel", "No", "OK"}));
    return box;
}

int MessageDlgPosHelp(const QString& msg, const QString& caption, TMsgDlgType type, TMsgDlgButtons buttons,
                      int helpCtx, int x, int y, const QString& helpFileName)
{
    std::unique_ptr<TMessageForm> box = CreateMessageDialog(msg, caption, type, buttons);
    // Help context and file are only stored as properties; nothing in this file reads them.
    box->setProperty("helpContext", helpCtx);
    box->setProperty("helpFile", helpFileName);
    // Sized first, so the frame geometry used for centring is the real one.
    box->adjustSize();
    // A negative coordinate keeps the box's current position on that axis. Centring on the primary
    // screen's available area happens only when both are negative and such a screen exists.
    if (x >= 0 || y >= 0) {
        box->move(x >= 0 ? x : box->x(), y >= 0 ? y : box->y());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box->move(frame.topLeft());
    }
    box->exec();
    // The result is read before the unique_ptr destroys the box on return.
    return box->ModalResult();
}

int MessageDlg(const QString& msg, const QString& caption, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // Help context 0 and no file; x and y of -1 centre the box.
    return MessageDlgPosHelp(msg, caption, type, buttons, 0, -1, -1, QString());
}

void MessageOK(const QString& msg)
{
    MessageDlg(msg, DialogsMsg::SPrompt, mtInformation, mbOK);
}

void MessageErr(const QString& msg)
{
    MessageDlg(msg, DialogsMsg::SErrPrompt, mtError, mbOK);
}

int MessageYesNo(const QString& msg, const QString& caption)
{
    return MessageDlg(msg, caption, mtConfirmation, mbYes | mbNo);
}

void MessageInputErr(const QString& msg)
{
    // The message is trimmed and its colons removed before the error box, so " Name: " shows as
    // "Name".
    MessageErr(GetTitleText(msg));
}

QString GetTitleText(const QString& text)
{
    return text.trimmed().remove(QLatin1Char(':'));
}
