// The message boxes and the dialog service under the offscreen platform. Boxes
// that are shown modally are answered by a key that a timer sends into them.
#include "package/ui/Dialogs.h"
#include "package/ui/MessageForm.h"

#include "package/registry/Sys.h"
#include "package/registry/SysException.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

namespace {

// Answers the next modal box with a key and remembers what it showed. If the
// key does not close it, the box is rejected after a second, so a failing
// test never hangs.
class BoxAnswer : public QObject
{
public:
    // The timer polls every 10 ms and keeps running inside the modal loop of the box that the next
    // call opens, so the answer must be constructed before that call.
    explicit BoxAnswer(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : m_key(key)
        , m_modifiers(modifiers)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start();
    }
    // Copied from the last QMessageBox seen. A non-message dialog, such as the input box, leaves
    // them empty.
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set when the key did not close the box and it had to be rejected.
    bool forced = false;

private:
    // With no modal widget, idle ticks are counted, and polling stops after 200 of them (about two
    // seconds) so that a box that never comes does not keep the timer running.
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (++m_idle > 200)
                m_timer.stop();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
        }
        // A mnemonic clicks with a short animation: the key is sent once and
        // the box given a second to close.
        if (m_tries++ == 0) {
            QKeyEvent press(QEvent::KeyPress, m_key, m_modifiers);
            QApplication::sendEvent(modal, &press);
        } else if (m_tries > 100) {
            forced = true;
            m_tries = 0;
            // Rejecting closes the box as Escape would, and forced tells the test that its key did
            // not.
            static_cast<QDialog*>(modal)->reject();
        }
    }
    int m_key;
    Qt::KeyboardModifiers m_modifiers;
    QTimer m_timer;
    // Ticks since the key was sent to the current box.
    int m_tries = 0;
    // Ticks with no modal widget. It is never reset, so the 200-tick limit counts all the idle
    // ticks together.
    int m_idle = 0;
};

QString Name(QAbstractButton* button)
{
    return button ? button->objectName() : QStringLiteral("<none>");
}

} // namespace

TEST(MessageBox, ButtonsIconsDefaultAndEscapeFollowTheBoxKind)
{
    struct Case
    {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        QMessageBox::Icon icon;
        QStringList texts;
        QString defaultButton, escapeButton;
    };
    // The last case asks for all four buttons, which still appear as Yes, No, OK, Cancel with OK
    // as default and Cancel for Escape, whatever order the flags are given in.
    const Case cases[] = {
        {mtInformation, mbOK, QMessageBox::Information, {QStringLiteral("确定")}, "OK", "OK"},
        {mtError, mbOK, QMessageBox::Critical, {QStringLiteral("确定")}, "OK", "OK"},
        {mtWarning, mbOK, QMessageBox::Warning, {QStringLiteral("确定")}, "OK", "OK"},
        {mtConfirmation, mbOK | mbCancel, QMessageBox::Question, {QStringLiteral("确定"), QStringLiteral("取消")}, "OK", "Cancel"},
        {mtConfirmation, mbYes | mbNo, QMessageBox::Question, {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}, "Yes", "No"},
        {mtConfirmation, mbCancel | mbYes | mbNo | mbOK, QMessageBox::Question,
         {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("确定"), QStringLiteral("取消")}, "OK", "Cancel"},
    };
    for (const Case& c : cases) {
        auto box = CreateMessageDialog(QStringLiteral("正文"), QStringLiteral("标题"), c.type, c.buttons);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("标题"));
        EXPECT_EQ(Name(box->defaultButton()), c.defaultButton);
        EXPECT_EQ(Name(box->escapeButton()), c.escapeButton);

        // Left to right in the fixed order.
        box->show();
        // Lets the shown box lay out its buttons before their positions are read.
        QApplication::processEvents();
        QList<QAbstractButton*> shown = box->buttons();
        // Ordered by on-screen x, so the texts compare in visual left-to-right order.
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
        QStringList texts;
        for (QAbstractButton* button : shown)
            texts << button->text();
        EXPECT_EQ(texts, c.texts);
    }
}

// A window manager puts the title in a bar beside its icon and buttons: a
// box as narrow as its short message had its title cut ("系… 示").
TEST(MessageBox, AShortMessageLeavesRoomForTheWholeTitle)
{
    struct Case
    {
        QString text;
        QString caption;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
    };
    const Case cases[] = {
        {QStringLiteral("保存成功!"), QStringLiteral("系统提示"), mtInformation, mbOK},
        {QStringLiteral("1"), QStringLiteral("出错提示"), mtError, mbOK},
        {QStringLiteral("删除?"), QStringLiteral("提示"), mtConfirmation, mbYes | mbNo},
        {QStringLiteral("x"), QStringLiteral("设备连接参数与控制器参数核对"), mtWarning, mbOK},
    };
    for (const Case& c : cases) {
        auto box = CreateMessageDialog(c.text, c.caption, c.type, c.buttons);
        box->show();
        QApplication::processEvents();
        QFont bold = box->font();
        bold.setBold(true);
        // The caption is measured in the box's own font made bold, and the box must be at least
        // that wide plus kTitleBarRoom.
        const int title = QFontMetrics(bold).horizontalAdvance(c.caption);
        EXPECT_GE(box->width(), title + TMessageForm::kTitleBarRoom) << c.caption.toStdString();
        EXPECT_EQ(box->width(), box->minimumWidth()) << "still a box of fixed size";
        // QMessageBox sizes itself again on every layout request (under a
        // window manager one follows the show): the room stays.
        QEvent layout(QEvent::LayoutRequest);
        // Replays the resize QMessageBox does on a layout request, which must not shrink the box
        // below the title room.
        QApplication::sendEvent(box.get(), &layout);
        EXPECT_GE(box->width(), title + TMessageForm::kTitleBarRoom) << c.caption.toStdString() << " after a layout request";
        if (c.caption == QStringLiteral("系统提示"))
            SaveScreenshot(*box, QStringLiteral("TMessageForm"));
    }
}

TEST(MessageBox, EmptyCaptionShowsTheApplicationTitle)
{
    // The display name is restored afterwards so later tests see the old one.
    const QString before = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("OstranaV7"));
    auto box = CreateMessageDialog(QStringLiteral("继续？"), QString(), mtConfirmation, mbYes | mbNo);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("OstranaV7"));
    QGuiApplication::setApplicationDisplayName(before);
}

TEST(MessageBox, CtrlCCopiesTheBoxAsPlainText)
{
    auto box = CreateMessageDialog(QStringLiteral("设备未连接"), QStringLiteral("出错提示"), mtError, mbYes | mbNo);
    const QString divider = QStringLiteral("---------------------------\n");
    // Dividers frame the title, the text and a line of button texts; each button text has its
    // ampersand dropped and is followed by three spaces.
    const QString expected = divider + QStringLiteral("出错提示\n") + divider + QStringLiteral("设备未连接\n") + divider
        + QStringLiteral("是(Y)   否(N)   \n") + divider;
    EXPECT_EQ(box->ClipboardText(), expected);

    // Starting from other text proves that the key press itself wrote the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(box.get(), &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

TEST(MessageBox, ACopyThatFailsIsShownAndNoExceptionLeavesTheKeyHandler)
{
    class TNoClipboardBox : public TMessageForm
    {
    public:
        // Stands in for a clipboard that cannot be opened by throwing from the write.
        void WriteToClipBoard() const override { throw Exception(DialogsMsg::SCannotOpenClipboard); }
    };
    TNoClipboardBox box;
    box.setText(QStringLiteral("设备未连接"));
    BoxAnswer answer(Qt::Key_Return);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    // The error box is modal, so sendEvent returns only after the Return sent by answer closes it.
    // The exception must be caught inside the key handler, not escape it.
    EXPECT_NO_THROW(QApplication::sendEvent(&box, &copy));
    // The Ctrl+C press counts as handled even though the copy failed.
    EXPECT_TRUE(copy.isAccepted());
    EXPECT_EQ(answer.title, QStringLiteral("出错提示"));
    EXPECT_EQ(answer.text, QStringLiteral("Cannot open clipboard"));
    EXPECT_FALSE(answer.forced);
}

// Surrounding spaces are trimmed and every colon is removed, wherever it sits.
TEST(MessageBox, GetTitleTextTrimsAndDropsColons)
{
    EXPECT_EQ(GetTitleText(QStringLiteral("  强度: ")), QStringLiteral("强度"));
    EXPECT_EQ(GetTitleText(QStringLiteral("a:b:c")), QStringLiteral("abc"));
}

TEST(Dialogs, QuestionsAnsweredByKeys)
{
    TDialogs dialogs;
    struct Case
    {
        std::function<bool()> ask;
        int key;
        bool expected;
    };
    // Escape answers no, Return answers yes, and N picks 否(&N) through its mnemonic.
    const Case cases[] = {
        {[&] { return dialogs.Confirm(QStringLiteral("提示"), QStringLiteral("删除？")); }, Qt::Key_Escape, false},
        {[&] { return dialogs.Confirm(QStringLiteral("提示"), QStringLiteral("删除？")); }, Qt::Key_Return, true},
        {[&] { return dialogs.Ask(QStringLiteral("提示"), QStringLiteral("退出？")); }, Qt::Key_Escape, false},
        {[&] { return dialogs.Ask(QStringLiteral("提示"), QStringLiteral("退出？")); }, Qt::Key_Return, true},
        {[&] { return dialogs.Ask(QStringLiteral("提示"), QStringLiteral("退出？")); }, Qt::Key_N, false},
    };
    for (const Case& c : cases) {
        // A fresh answer for each case, so the captured title and forced flag belong to that
        // case's box.
        BoxAnswer answer(c.key);
        EXPECT_EQ(c.ask(), c.expected) << c.key;
        EXPECT_FALSE(answer.forced) << "the key closed the box";
        EXPECT_EQ(answer.title, QStringLiteral("提示"));
        EXPECT_EQ(answer.icon, QMessageBox::Question);
    }
}

TEST(Dialogs, MessagesShowTheirCaptionsAndIcons)
{
    TDialogs dialogs;
    struct Case
    {
        std::function<void()> show;
        QString title, text;
        QMessageBox::Icon icon;
    };
    // ShowErrorFmt puts the argument "%d" into the text as it is, with no second formatting pass,
    // giving "[%d]".
    const Case cases[] = {
        {[&] { dialogs.ShowMessage(QStringLiteral("完成")); }, QStringLiteral("系统提示"), QStringLiteral("完成"), QMessageBox::Information},
        {[&] { dialogs.ShowMessageFmt(QStringLiteral("第%d块"), {3}); }, QStringLiteral("系统提示"), QStringLiteral("第3块"), QMessageBox::Information},
        {[&] { dialogs.Warning(QStringLiteral("注意")); }, QStringLiteral("系统提示"), QStringLiteral("注意"), QMessageBox::Warning},
        {[&] { dialogs.ShowError(Exception(QStringLiteral("只有正文"))); }, QStringLiteral("出错提示"), QStringLiteral("只有正文"), QMessageBox::Critical},
        {[&] { dialogs.ShowErrorFmt(QStringLiteral("[%s]"), {QStringLiteral("%d")}); }, QStringLiteral("出错提示"), QStringLiteral("[%d]"), QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        BoxAnswer answer(Qt::Key_Return);
        c.show();
        EXPECT_FALSE(answer.forced);
        EXPECT_EQ(answer.title, c.title);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(answer.icon, c.icon);
    }
}

TEST(Dialogs, InputBoxGivesTheEditedTextOnlyWhenAccepted)
{
    TDialogs dialogs;
    QString value = QStringLiteral("A1");
    {
        // Scoped so that this answer's timer stops before the next box opens.
        BoxAnswer answer(Qt::Key_Escape);
        EXPECT_FALSE(dialogs.InputBox(QStringLiteral("组号"), QStringLiteral("输入组号"), value));
    }
    EXPECT_EQ(value, QStringLiteral("A1"));
    {
        BoxAnswer answer(Qt::Key_Return);
        EXPECT_TRUE(dialogs.InputBox(QStringLiteral("组号"), QStringLiteral("输入组号"), value));
    }
    // Nothing was typed, so the accepted edit gives back the text it started with.
    EXPECT_EQ(value, QStringLiteral("A1"));
}

TEST(Dialogs, SysHandsOutANewServiceOrTheRegisteredRecorder)
{
    RenewSys();
    // Registered with ilAuto, each Dialogs() call returns a new TDialogs, so two calls never
    // return the same object.
    TIntfObj::RegistryIntf<TDialogs>(ilAuto);
    auto first = sys().Dialogs();
    EXPECT_NE(first, sys().Dialogs());
    EXPECT_NE(dynamic_cast<TDialogs*>(first.get()), nullptr);
    RenewSys();

    fakes::RecordingDialog recorder;
    // While this registration is held, Dialogs() returns the recorder, which logs the formatted
    // error with an "error: " prefix.
    TRegistration reg = RegUser<IDialog>(sys(), &recorder);
    sys().Dialogs()->ShowErrorFmt(QStringLiteral("db conn err: %s"), {QStringLiteral("locked")});
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("error: db conn err: locked")});
    // The registration is released and the registry renewed, so later tests do not get the
    // recorder.
    reg.Release();
    RenewSys();
}
