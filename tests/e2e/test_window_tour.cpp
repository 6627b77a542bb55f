// The windows of the default installation opened the way an operator opens
// them, through the main window's commands with the real plug-ins and
// vek-sim: each window with pages shows the page its user meets first.
#include "tests/support/E2EProgram.h"

#include "tests/support/AdminFixture.h"

#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>

using namespace e2etest;
using namespace shelltest;

namespace {

// The page a window shows: the tab widget's name and the caption of its current page.
struct ShownPage
{
    QString tabs;
    QString caption;
    int index = -1;
    int count = 0;
};

ShownPage PageOf(QWidget* window, const QString& tabsName)
{
    ShownPage page{tabsName, QString(), -1, 0};
    auto* tabs = window ? window->findChild<QTabWidget*>(tabsName) : nullptr;
    if (!tabs)
        return page;
    page.index = tabs->currentIndex();
    page.count = tabs->count();
    page.caption = tabs->tabText(page.index);
    return page;
}

// A picture of the window as the screen shows it (with the window manager's
// frame on a real display) for a person to look at; only when
// OSTRANA_SCREENSHOT_DIR names a folder.
void Look(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("OSTRANA_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    // Layouts and geometry changes posted by the window's set-up run first
    // (a picture taken before them shows half-placed panels); on a real
    // display the window manager also maps and frames the window.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect frame = window->frameGeometry();
        picture = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = window->grab();
    }
    picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The smallest screen the program is used on.
constexpr QSize kSmallScreen(1280, 800);

bool Shown(const QWidget* widget, const QWidget* window)
{
    return widget->isVisibleTo(window) && widget->width() > 0 && widget->height() > 0;
}

// What the window shows cut, one line each: larger than the small screen, a
// caption of a label or button narrower than its text, a column header
// narrower than its title. A caption elided on purpose carries its whole text
// as tool tip and is not counted.
QStringList CutParts(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    QStringList cut;
    const QString where = name + QStringLiteral(": ");
    if (window->width() > kSmallScreen.width() || window->height() > kSmallScreen.height())
        cut << where + QStringLiteral("window %1x%2").arg(window->width()).arg(window->height());
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!Shown(label, window) || label->wordWrap() || label->text().isEmpty() || label->toolTip() == label->text())
            continue;
        if (label->width() < label->minimumSizeHint().width())
            cut << where + QStringLiteral("label \"%1\" %2 < %3").arg(label->text()).arg(label->width()).arg(label->minimumSizeHint().width());
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const bool captioned = qobject_cast<const QPushButton*>(button) || qobject_cast<const QCheckBox*>(button)
                               || qobject_cast<const QRadioButton*>(button);
        if (!captioned || !Shown(button, window) || button->text().isEmpty() || button->toolTip() == button->text())
            continue;
        // A push button's size hint has a minimum width of its own; what
        // counts is the caption with the frame's margins.
        int need = button->minimumSizeHint().width();
        if (qobject_cast<const QPushButton*>(button)) {
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            need = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + 2 * margin
                   + (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        }
        if (button->width() < need)
            cut << where + QStringLiteral("button \"%1\" %2 < %3").arg(button->text()).arg(button->width()).arg(need);
    }
    for (const QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (!Shown(header, window) || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int logical = 0; logical < header->count(); ++logical) {
            const QString title = header->model()->headerData(logical, Qt::Horizontal).toString();
            if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0 || title.isEmpty())
                continue;
            const int need = header->fontMetrics().horizontalAdvance(title) + 2 * margin;
            if (header->sectionSize(logical) < need)
                cut << where + QStringLiteral("column \"%1\" %2 < %3").arg(title).arg(header->sectionSize(logical)).arg(need);
        }
    }
    return cut;
}

class WindowTour : public E2EProgram
{
protected:
    // Both default tests installed; the device definition as this source
    // tree has it; the main window started at the size of a small screen.
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "device/index/Vek.mdb", "device/data/Vek.mdb", "test/Lumo.so",
                      "test/Kelt.so", "test/xml/LUMO01.xml", "test/xml/KELT01.xml", "test/index/Lumo.mdb",
                      "test/data/Lumo.mdb", "test/index/Kelt.mdb", "test/data/Kelt.mdb"},
                     {"--failure-load", "250000"}, DeviceDefinition::Source);
        Window().FormCreate();
        ASSERT_EQ(dialog.calls, QStringList()) << "nothing reported";
        Window().showNormal();
        Window().resize(1280, 800);
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        E2EProgram::TearDown();
    }
    // Runs the command; the action sees the modal window it opens, which is
    // closed afterwards when the action left it open.
    void Open(const QString& command, const std::function<void(QWidget*)>& action)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&poll, &seen, action] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                poll.stop();
                seen = true;
                action(window);
                if (window->isVisible())
                    window->close();
            }
        });
        poll.start();
        Window().Actions().Execute(command);
        EXPECT_TRUE(seen) << command.toStdString() << " opened no window";
    }
    // Runs the command and looks at the window it opens.
    void Visit(const QString& command, const QString& name, const std::function<void(QWidget*)>& more = {})
    {
        Open(command, [this, name, more](QWidget* window) {
            Look(window, "tour-" + name);
            cut += CutParts(window, name);
            if (more)
                more(window);
        });
    }
    // Looks at the window that the command captioned `caption` (a button or
    // an action) of `owner` opens over it.
    void VisitFrom(QWidget* owner, const QString& caption, const QString& name)
    {
        QAction* action = nullptr;
        for (QAction* candidate : owner->findChildren<QAction*>()) {
            if (candidate->text() == caption && !action)
                action = candidate;
        }
        QAbstractButton* button = nullptr;
        for (QAbstractButton* candidate : owner->findChildren<QAbstractButton*>()) {
            if (candidate->text() == caption && !button)
                button = candidate;
        }
        ASSERT_TRUE(action || button) << caption.toStdString();
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, owner, name, &poll, &seen] {
            QWidget* window = QApplication::activeModalWidget();
            if (window && window != owner) {
                poll.stop();
                seen = true;
                Look(window, "tour-" + name);
                cut += CutParts(window, name);
                window->close();
            }
        });
        poll.start();
        if (action)
            action->trigger();
        else
            button->click();
        EXPECT_TRUE(seen) << name.toStdString();
    }
    // Selects the first entry of the window's tree named `tree`.
    static void SelectFirst(QWidget* window, const char* tree)
    {
        auto* view = window->findChild<QTreeWidget*>(tree);
        ASSERT_NE(view, nullptr) << tree;
        QTreeWidgetItem* item = view->topLevelItem(0);
        if (item && item->childCount() > 0)
            item = item->child(0);
        view->setCurrentItem(item);
        QCoreApplication::processEvents();
    }

    QStringList cut;
};

TEST_F(WindowTour, EveryWindowShowsItsCaptionsAndColumnTitlesWhole)
{
    Look(&Window(), "tour-main");
    cut += CutParts(&Window(), "main");
    Visit("actDeviceConn", "conn-device");
    Visit("actDevParam", "dev-param-chooser", [this](QWidget* chooser) {
        WhenOtherModal(chooser, [this](QWidget* settings) {
            Look(settings, "tour-dev-param");
            cut += CutParts(settings, "dev-param");
            settings->close();
        });
        chooser->findChild<QTabWidget*>("pc1")->currentWidget()->findChildren<QAbstractButton*>().value(0)->click();
    });
    Visit("actTestParam", "test-param");
    Visit("actCustomParam", "custom-param");
    Visit("actNewTest", "new-test");
    Visit("actReport", "report", [this](QWidget* query) { VisitFrom(query, "字段设置", "report-fields"); });
    Visit("actTestManage", "test-manage", [this](QWidget* manage) {
        VisitFrom(manage, "新增试验", "add-test");
        SelectFirst(manage, "tv1");
        Look(manage, "tour-test-manage-editor");
        cut += CutParts(manage, "test-manage-editor");
        VisitFrom(manage, "删除试验", "delete-test");
    });
    Visit("actDeviceManage", "device-manage", [this](QWidget* manage) {
        SelectFirst(manage, "tv1");
        Look(manage, "tour-device-manage-editor");
        cut += CutParts(manage, "device-manage-editor");
        VisitFrom(manage, "错误定义", "device-errors");
    });
    Visit("actVersion", "version");
    Visit("actSysParam", "sys-param");
    Visit("actButton", "button");
    Visit("actUnit", "unit", [this](QWidget* units) {
        VisitFrom(units, "新增类型", "add-unit-type");
        SelectFirst(units, "tvLX");
        Look(units, "tour-unit-list");
        cut += CutParts(units, "unit-list");
        VisitFrom(units, "新增单位", "add-unit");
    });
    Visit("actUser", "user", [this](QWidget* users) {
        SelectFirst(users, "tvRole");
        Look(users, "tour-user-list");
        cut += CutParts(users, "user-list");
        VisitFrom(users, "新增用户", "add-user");
    });
    Visit("actRule", "role", [this](QWidget* roles) { VisitFrom(roles, "新增角色", "add-role"); });
    Visit("actAbout", "about");
    Visit("actDispManage", "disp-manage");
    Visit("actUISettings", "ui-settings");
    Visit("actChannelJZ", "channel-jz");
    EXPECT_EQ(cut, QStringList());
}

TEST_F(WindowTour, TheRunScreensShowTheirCaptionsWhole)
{
    // The strength test from its category's menu.
    QAction* strength = nullptr;
    for (int category = 0; category < 3 && !strength; ++category) {
        for (QAction* item : Window().Ribbon().CategoryMenu(category)->actions()) {
            if (item->text() == "混凝土抗压强度")
                strength = item;
        }
    }
    ASSERT_NE(strength, nullptr);
    strength->trigger();
    ASSERT_NE(sys().Test(), nullptr);
    Look(&Window(), "tour-main-kelt");
    cut += CutParts(&Window(), "main-kelt");
    Visit("actTestParam", "kelt-test-param");
    Visit("actNewTest", "kelt-new-test");
    Visit("actReport", "kelt-report");
    // The calibration of the 300 kN channel.
    Open("actChannelJZ", [](QWidget* chooser) {
        chooser->findChild<QTabWidget*>("pc1")->currentWidget()->findChildren<QAbstractButton*>().value(0)->click();
    });
    ASSERT_NE(sys().Test(), nullptr);
    // The main window maximized on the small screen below a title bar.
    Window().resize(kSmallScreen.width(), kSmallScreen.height() - 20);
    QCoreApplication::processEvents();
    Look(&Window(), "tour-main-calibration");
    cut += CutParts(&Window(), "main-calibration");
    // Every check point of the default table is in sight.
    QTableWidget* points = nullptr;
    for (QTableWidget* grid : Window().findChildren<QTableWidget*>("g1")) {
        if (grid->isVisibleTo(&Window()))
            points = grid;
    }
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->rowCount(), 5);
    EXPECT_EQ(points->verticalScrollBar()->maximum(), 0) << "check points hidden below the grid";
    EXPECT_EQ(cut, QStringList());
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

TEST_F(WindowTour, EveryWindowWithPagesOpensOnThePageItsUserMeetsFirst)
{
    QList<ShownPage> shown;
    // The connection dialog with every device connected, and the two
    // device-and-channel choosers: the first device.
    Open("actDeviceConn", [&shown](QWidget* window) {
        shown << PageOf(window, "pc1");
        Look(window, "tour-conn-device");
    });
    Open("actChannelJZ", [&shown](QWidget* window) {
        shown << PageOf(window, "pc1");
        Look(window, "tour-channel-jz");
        window->findChild<QAbstractButton*>("btnCancel")->click();
    });
    // "设备设置" on the 300 kN channel: the chooser, then the channel's
    // settings on their second group page (the first holds the control
    // values an operator rarely changes).
    ShownPage channelSettings;
    Open("actDevParam", [&shown, &channelSettings](QWidget* chooser) {
        shown << PageOf(chooser, "pc1");
        Look(chooser, "tour-dev-param-chooser");
        WhenOtherModal(chooser, [&channelSettings](QWidget* settings) {
            channelSettings = PageOf(settings, "pc1");
            Look(settings, "tour-dev-param");
            settings->close();
        });
        QWidget* page = chooser->findChild<QTabWidget*>("pc1")->currentWidget();
        page->findChildren<QAbstractButton*>().value(0)->click();
    });
    // The test's settings on the break-detection page.
    ShownPage testSettings;
    Open("actTestParam", [&testSettings](QWidget* window) {
        testSettings = PageOf(window, "pcMain");
        Look(window, "tour-test-param");
    });
    // The test and device managers host the definition editors on their first page.
    Open("actTestManage", [&shown](QWidget* manage) {
        auto* tree = manage->findChild<QTreeWidget*>("tv1");
        tree->setCurrentItem(tree->topLevelItem(0));
        shown << PageOf(manage, "pcMain");
        manage->resize(1000, 700);
        Look(manage, "tour-test-manage");
    });
    Open("actDeviceManage", [&shown](QWidget* manage) {
        auto* tree = manage->findChild<QTreeWidget*>("tv1");
        tree->setCurrentItem(tree->topLevelItem(0));
        shown << PageOf(manage, "pc1");
        manage->resize(1000, 700);
        Look(manage, "tour-device-manage");
    });

    for (const ShownPage& page : shown) {
        EXPECT_GT(page.count, 0) << page.tabs.toStdString();
        EXPECT_EQ(page.index, 0) << page.tabs.toStdString() << " shows " << page.caption.toStdString();
    }
    EXPECT_GT(channelSettings.count, 1);
    EXPECT_EQ(channelSettings.index, 1) << channelSettings.caption.toStdString();
    EXPECT_EQ(testSettings.caption, "破碎判断参数");
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

TEST_F(WindowTour, TheCalibrationRunsParameterListOpensOnItsLimits)
{
    // "设备校准" on the 300 kN channel, then "试验设置" of the calibration run.
    Open("actChannelJZ", [](QWidget* chooser) {
        QWidget* page = chooser->findChild<QTabWidget*>("pc1")->currentWidget();
        page->findChildren<QAbstractButton*>().value(0)->click();
    });
    ASSERT_NE(sys().Test(), nullptr) << "the calibration run is the loaded test; " << dialog.calls.join('\n').toStdString();
    ShownPage runSettings;
    Open("actTestParam", [&runSettings](QWidget* window) {
        runSettings = PageOf(window, "pc1");
        Look(window, "tour-calibration-param");
    });
    EXPECT_EQ(runSettings.count, 3);
    EXPECT_EQ(runSettings.index, 2) << runSettings.caption.toStdString();
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

} // namespace
