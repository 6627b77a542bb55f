// The base form's house style and the hosting of embedded panels.
#include "package/ui/BaseForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A settings panel as the plug-ins make them: frees itself when closed.
class TPanel : public TfrmBaseForm, public virtual IUI
{
public:
    // Closing schedules the panel's deletion, which runs when deferred deletes are processed.
    TPanel() { SetFreeOnClose(true); }
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override { return true; }
    bool SaveData() override { return true; }
    bool CheckData() override { return true; }
    bool IsDisplay() override { return false; }
    // With free-on-close set, closing is what makes DropUI end in deletion.
    void CloseUI() override { close(); }
};

// A run panel in small: an edit box and two push buttons that count their clicks.
class TKeyPanel : public TPanel
{
public:
    // The widgets are made without a parent, and the layout reparents them to the panel, which
    // then owns them.
    TKeyPanel()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(start);
        layout->addWidget(stop);
        QObject::connect(start, &QPushButton::clicked, [this] { ++starts; });
        QObject::connect(stop, &QPushButton::clicked, [this] { ++stops; });
    }
    QLineEdit* edit = new QLineEdit;
    QPushButton* start = new QPushButton(QStringLiteral("启动"));
    QPushButton* stop = new QPushButton(QStringLiteral("停止"));
    int starts = 0;
    int stops = 0;
};

// Delivers only the focus event. The application's focus widget is not changed.
void Focus(QWidget* widget, QEvent::Type type)
{
    QFocusEvent event(type, Qt::MouseFocusReason);
    QApplication::sendEvent(widget, &event);
}

// The operator clicks a button, then types into the edit box: focus moves from the one to the other.
void ClickThenType(TKeyPanel* panel, QPushButton* button)
{
    Focus(button, QEvent::FocusIn);
    Focus(button, QEvent::FocusOut);
    Focus(panel->edit, QEvent::FocusIn);
}

void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

} // namespace

TEST(BaseForm, CarriesTheHouseFont)
{
    TfrmBaseForm form;
    EXPECT_EQ(form.font().family(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(form.font().pixelSize(), 12);
    // Window and button share one background color.
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
}

TEST(BaseForm, HostedPanelFillsItsHostAndFreesItselfWhenDropped)
{
    QWidget host;
    auto* panel = new TPanel;
    QPointer<QWidget> watch(panel);
    IUI* ui = panel;

    // HostUI returns the hosted widget, parents it to the host and makes it the first item of a
    // layout on the host.
    QWidget* form = HostUI(ui, &host);
    EXPECT_EQ(form, panel);
    EXPECT_EQ(panel->parentWidget(), &host);
    EXPECT_FALSE(panel->isWindow()) << "hosted without border";
    ASSERT_NE(host.layout(), nullptr);
    EXPECT_EQ(host.layout()->indexOf(panel), 0);

    DropUI(ui);
    // DropUI sets the caller's pointer to null.
    EXPECT_EQ(ui, nullptr);
    // Runs the scheduled deletion so that watch can show the panel is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "the panel freed itself";
    EXPECT_EQ(host.layout()->count(), 0);
}

TEST(BaseForm, AHostedPanelLeavesEscapeAndEnterToTheWindowItSitsIn)
{
    enum THost { plainWindow, dialogWithoutButtons, dialogWithDefaultButton };
    for (THost kind : {plainWindow, dialogWithoutButtons, dialogWithDefaultButton}) {
        SCOPED_TRACE(int(kind));
        // The host is owned per iteration and destroyed at its end, together with anything it
        // still holds.
        std::unique_ptr<QWidget> host(kind == plainWindow ? new QWidget : new QDialog);
        auto* slot = new QWidget;
        auto* layout = new QVBoxLayout(host.get());
        layout->addWidget(slot);
        int accepted = 0;
        if (kind == dialogWithDefaultButton) {
            auto* ok = new QPushButton(QStringLiteral("确定"));
            layout->addWidget(ok);
            ok->setDefault(true);
            QObject::connect(ok, &QPushButton::clicked, [&accepted] { ++accepted; });
        }
        auto* panel = new TKeyPanel;
        QPointer<QWidget> watch(panel);
        IUI* ui = panel;
        HostUI(ui, slot);
        host->show();

        ClickThenType(panel, panel->stop);
        Press(panel->edit, Qt::Key_Return);
        Press(panel->edit, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(panel->stops, 0) << "Enter in the edit box clicks no button of the panel";
        EXPECT_EQ(panel->starts, 0);
        // Return and keypad Enter each click the dialog's default button once, so 2 with such a
        // button and 0 otherwise.
        EXPECT_EQ(accepted, kind == dialogWithDefaultButton ? 2 : 0) << "the container's own default button answers";

        Press(panel->edit, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(watch.isNull()) << "Escape does not close a hosted panel";
        // Stops this iteration if the panel was freed, so the checks below never touch a deleted
        // widget.
        if (watch.isNull())
            continue;
        EXPECT_FALSE(panel->isHidden());
        // Escape hides a dialog host but leaves a plain window shown.
        EXPECT_EQ(host->isVisible(), kind == plainWindow) << "only the top-level dialog closes on Escape";
        DropUI(ui);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watch.isNull());
    }
}

TEST(BaseForm, ATopLevelFormStaysADialogForTheKeyboard)
{
    TKeyPanel form;
    // The form lives on the stack, so it must not delete itself when Escape closes it.
    form.SetFreeOnClose(false);
    form.start->setDefault(true);
    form.show();
    ClickThenType(&form, form.stop);
    Press(form.edit, Qt::Key_Return);
    // Unhosted, Enter clicks the default start button even though stop held focus last.
    EXPECT_EQ(form.starts, 1) << "Enter clicks the default button";
    EXPECT_EQ(form.stops, 0);
    Press(form.edit, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // Escape closes the top-level form as a rejected dialog.
    EXPECT_EQ(form.result(), QDialog::Rejected);
}
