// The piston-rise prompt: its look, and Space as an application-wide key
// that exists exactly while the prompt is shown.
#include "plugins/testmethod/ui/run/TfrmMCL.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include "tests/support/Screenshot.h"

using TestMethod::TfrmMCL;

// The look is checked on the prompt as built, before ShowPrompt; the size checks come only after
// ShowPrompt, and ClosePrompt at the end leaves no window or hot key behind for the next test.
TEST(RisePrompt, ShowsItsBoldMaroonCaptionFramelessAndOnTop)
{
    TfrmMCL prompt;
    auto* button = prompt.findChild<QPushButton*>("btn1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8("看到活塞上升按空格键"));
    // The button takes no keyboard focus, so it cannot hold a Space of its own while the prompt is
    // shown.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button->font().bold());
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(128, 0, 0));
    EXPECT_TRUE(prompt.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(prompt.windowFlags() & Qt::WindowStaysOnTopHint);
    prompt.ShowPrompt();
    EXPECT_GE(prompt.width(), 351);
    EXPECT_GE(prompt.height(), 42);
    // The caption's pixel advance in the button's own font must fit the button's width; a narrower
    // button would cut the text off.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << "the caption is not clipped";
    SaveScreenshot(prompt, QStringLiteral("TfrmMCL"));
    prompt.ClosePrompt();
}

TEST(RisePrompt, SpaceAnywhereInTheProgramConfirmsOnlyWhileShown)
{
    QWidget other;
    auto* edit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    // The other window has to be active before the prompt exists, so the later check that showing
    // the prompt leaves it active proves something.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    TfrmMCL prompt;
    int confirmed = 0;
    prompt.SetCallback([&confirmed] { ++confirmed; });
    EXPECT_FALSE(prompt.HotKeyActive());

    // Before ShowPrompt the key only reaches the other window, and the callback count stays at 0.
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_EQ(confirmed, 0) << "no key is taken before the prompt shows";

    prompt.ShowPrompt();
    EXPECT_TRUE(prompt.IsShown());
    EXPECT_TRUE(prompt.HotKeyActive());
    EXPECT_EQ(QApplication::activeWindow(), &other) << "showing the prompt takes no focus";
    // The key goes to a different top-level window than the prompt, so only an application-wide
    // key can reach the callback here.
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_EQ(confirmed, 1) << "Space in another window of the program";
    EXPECT_FALSE(prompt.IsShown()) << "the prompt closes after the callback";
    EXPECT_FALSE(prompt.HotKeyActive()) << "and the key is free again";

    // Once the prompt has closed itself, Space is delivered to the line edit as ordinary text
    // again.
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(edit->text(), " ") << "Space types again";

    // Showing and then closing without a key press must neither call the callback nor leave the
    // hot key held.
    prompt.ShowPrompt();
    prompt.ClosePrompt();
    EXPECT_EQ(confirmed, 1) << "closing is not confirming";
    EXPECT_FALSE(prompt.HotKeyActive());
}
