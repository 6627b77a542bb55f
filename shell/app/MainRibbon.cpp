/*
 * Builds the main window's menu bar, its quick tool bar and the popup menus behind them, out of
 * buttons bound to TMainActions commands. The constructor makes the buttons first and registers
 * every button and menu by object name in m_buttons and m_menus, where Button and Menu find them
 * later. The test category menus and device menus are rebuilt from the managers' lists, with items
 * that carry the test or device key in their hint. Test state and administrator rights are kept in
 * m_idle and m_administrator, because both decide the administration menus.
 */
#include "shell/app/MainRibbon.h"

#include "shell/app/MainActions.h"
#include "shell/app/RibbonIcons.h"
#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/ManagerIntf.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Paired with kQuickRows by index: the button at position i is shown by the row id at position i,
// so both arrays must keep the same order and length.
const std::array<const char*, 16> kQuickButtons{
    "bbtnTestCategory0", "bbtnTestCategory1", "bbtnTestCategory2", "bbtnNewTest", "bbtnRun",
    "bbtnStop",          "bbtnReset",         "bbtnPrint",         "bbtnReport",  "bbtnChannelJZ1",
    "bbtnDevParam1",     "bbtnCustomParam",   "bbtnTestParam",     "bbtnEnd",     "bbtnEndGroup",
    "bbtnExit",
};

const std::array<const char*, 16> kQuickRows{
    "DISPLAYBUTTON_01TC0", "DISPLAYBUTTON_01TC1", "DISPLAYBUTTON_01TC2", "DISPLAYBUTTON_02",
    "DISPLAYBUTTON_03",    "DISPLAYBUTTON_04",    "DISPLAYBUTTON_05",    "DISPLAYBUTTON_06",
    "DISPLAYBUTTON_07",    "DISPLAYBUTTON_08",    "DISPLAYBUTTON_09",    "DISPLAYBUTTON_10",
    "DISPLAYBUTTON_11",    "DISPLAYBUTTON_12",    "DISPLAYBUTTON_13",    "DISPLAYBUTTON_14",
};

const int kLargeIcon = 32; // px

// The submenus an operator sees only with an administrator's role.
const char* const kAdministrationMenus[] = {"bbtnSYSZ", "bbtnSBSD", "bbtnXTSD"};

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TMainRibbon::TMainRibbon(QMainWindow* window, TMainActions* actions)
    : QObject(window)
    , m_actions(actions)
{
    setObjectName(QStringLiteral("bm1"));
    // Every command gets its icon before any button is made, because MakeButton copies the
    // command's icon only once.
    for (const QString& name : m_actions->ActionNames())
        m_actions->Action(name)->setIcon(RibbonIcons::Icon(name));
    // The buttons of both bars first, so that the main menu can place the shared ones.
    for (int i = 0; i < 3; ++i) {
        // Category buttons are plain actions with no command: they only open their popup.
        // ApplyCategoryStates and ShowCurrentTest set their enabled and checked states.
        QAction* category = AddButton(QStringLiteral("bbtnTestCategory%1").arg(i), QString(), U("试验选择"));
        category->setIcon(RibbonIcons::CategoryIcon(i));
        // Checked while the loaded test is one of its tests (ShowCurrentTest).
        category->setCheckable(true);
        // The popup is owned by the window and kept in m_categoryMenus[i], the slot BuildTestMenus
        // fills for category TC0i.
        QMenu* popup = new QMenu(window);
        popup->setObjectName(QStringLiteral("pmTestCategory%1").arg(i));
        m_menus.insert(popup->objectName(), popup);
        category->setMenu(popup);
        m_categoryMenus[size_t(i)] = popup;
    }
    AddButton(QStringLiteral("bbtnNewTest"), QStringLiteral("actNewTest"));
    // The bar's run and stop buttons are bound to actUp and actPosi, so ApplyTestState enables
    // them only in tsNone.
    AddButton(QStringLiteral("bbtnRun"), QStringLiteral("actUp"));
    AddButton(QStringLiteral("bbtnStop"), QStringLiteral("actPosi"));
    AddButton(QStringLiteral("bbtnReset"), QStringLiteral("actReset"));
    AddButton(QStringLiteral("bbtnPrint"), QStringLiteral("actPrint"));
    AddButton(QStringLiteral("bbtnReport"), QStringLiteral("actReport"));
    AddButton(QStringLiteral("bbtnChannelJZ1"), QStringLiteral("actChannelJZ"), U("力值校准"));
    AddButton(QStringLiteral("bbtnDevParam1"), QStringLiteral("actDevParam"));
    AddButton(QStringLiteral("bbtnDevData1"), QStringLiteral("actDevData"));
    AddButton(QStringLiteral("bbtnCustomParam"), QStringLiteral("actCustomParam"));
    AddButton(QStringLiteral("bbtnTestParam"), QStringLiteral("actTestParam"));
    AddButton(QStringLiteral("bbtnEnd"), QStringLiteral("actEnd"));
    AddButton(QStringLiteral("bbtnEndGroup"), QStringLiteral("actEndGroup"));
    AddButton(QStringLiteral("bbtnExit"), QStringLiteral("actExit"));

    // The device menu of the main menu adds bbtnDevParam1, bbtnChannelJZ1 and bbtnDevData1, so
    // they must exist before it is built.
    BuildMainMenu(window);
    BuildQuickBar(window);
    MakeHiddenMenus(window);
}

QAction* TMainRibbon::AddButton(const QString& name, const QString& command, const QString& caption)
{
    // A button without command belongs to the ribbon; MakeButton is given the ribbon as parent
    // too.
    QAction* button = command.isEmpty() ? new QAction(caption, this)
                                        : m_actions->MakeButton(this, name, command, caption);
    button->setObjectName(name);
    m_buttons.insert(name, button);
    return button;
}

QMenu* TMainRibbon::AddMenu(QMenu* parent, const QString& name, const QString& title)
{
    QMenu* menu = parent->addMenu(title);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    m_menus.insert(name, menu);
    m_buttons.insert(name, menu->menuAction());
    return menu;
}

void TMainRibbon::AddCommand(QMenu* menu, const QString& command)
{
    // The command action itself is placed, not a copy, so the menu entry shares its enabled state
    // and handler.
    menu->addAction(m_actions->Action(command));
}

void TMainRibbon::BuildMainMenu(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    bar->setObjectName(QStringLiteral("barMainMenu"));
    bar->setWindowTitle(U("主菜单"));
    // Top-level menus are registered as buttons through their menu action, so whole submenus can
    // be enabled or hidden by name.
    auto top = [this, bar](const char* name, const char* title) {
        QMenu* menu = bar->addMenu(U(title));
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        m_menus.insert(menu->objectName(), menu);
        m_buttons.insert(menu->objectName(), menu->menuAction());
        return menu;
    };

    QMenu* online = top("bbtnLWCZ", "联网操作");
    AddCommand(online, QStringLiteral("actOnlineLink"));
    online->addSeparator();
    AddCommand(online, QStringLiteral("actOnlineUpload"));

    QMenu* test = top("bbtnSYSZ", "试验功能");
    AddCommand(test, QStringLiteral("actTestParam"));
    test->addSeparator();
    AddCommand(test, QStringLiteral("actReportSettings"));
    test->addSeparator();
    AddCommand(test, QStringLiteral("actUISettings"));
    AddCommand(test, QStringLiteral("actTestManage"));

    QMenu* device = top("bbtnSBSD", "设备功能");
    AddCommand(device, QStringLiteral("actDeviceConn"));
    device->addSeparator();
    device->addAction(Button(QStringLiteral("bbtnDevParam1")));
    device->addAction(Button(QStringLiteral("bbtnChannelJZ1")));
    device->addSeparator();
    device->addAction(Button(QStringLiteral("bbtnDevData1")));
    AddCommand(device, QStringLiteral("actDeviceManage"));

    QMenu* system = top("bbtnXTSD", "系统功能");
    AddCommand(system, QStringLiteral("actSysParam"));
    system->addSeparator();
    AddCommand(system, QStringLiteral("actButton"));
    AddCommand(system, QStringLiteral("actDispManage"));
    system->addSeparator();
    AddCommand(system, QStringLiteral("actUnit"));
    AddCommand(system, QStringLiteral("actUser"));
    AddCommand(system, QStringLiteral("actRule"));

    QMenu* skins = top("bbtnSkin", "皮肤");
    // Only the first eight skin commands get menu entries, five and then three after a separator;
    // the others exist as actions only.
    for (const char* name : {"actOffice2007Black", "actOffice2007Blue", "actOffice2007Green", "actOffice2007Pink",
                             "actOffice2007Silver"})
        AddCommand(skins, QString::fromLatin1(name));
    skins->addSeparator();
    for (const char* name : {"actOffice2010Black", "actOffice2010Blue", "actOffice2010Silver"})
        AddCommand(skins, QString::fromLatin1(name));

    QMenu* language = top("bbtnLanguage", "语言");
    AddCommand(language, QStringLiteral("actCHS"));
    AddCommand(language, QStringLiteral("actENG"));

    QMenu* service = top("bbtnService", "售后服务");
    AddCommand(service, QStringLiteral("actAbout"));
    AddCommand(service, QStringLiteral("actVersion"));
}

void TMainRibbon::BuildQuickBar(QMainWindow* window)
{
    m_quickBar = new QToolBar(U("快捷菜单"), window);
    m_quickBar->setObjectName(QStringLiteral("barQuick"));
    m_quickBar->setMovable(false);
    m_quickBar->setFloatable(false);
    m_quickBar->setIconSize(QSize(kLargeIcon, kLargeIcon));
    m_quickBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Disabling the toggle action keeps the bar from being hidden through the tool bar's context
    // menu.
    m_quickBar->toggleViewAction()->setEnabled(false);
    window->addToolBar(Qt::TopToolBarArea, m_quickBar);

    // Each group ends in nullptr, which stops the inner loop. A separator goes between groups,
    // never before the first.
    const char* const groups[][5] = {
        {"bbtnTestCategory0", "bbtnTestCategory1", "bbtnTestCategory2", "bbtnNewTest", nullptr},
        {"bbtnRun", "bbtnStop", "bbtnReset", nullptr},
        {"bbtnPrint", "bbtnReport", nullptr},
        {"bbtnChannelJZ1", "bbtnDevParam1", nullptr},
        {"bbtnCustomParam", "bbtnTestParam", "bbtnEnd", "bbtnEndGroup", nullptr},
        {"bbtnExit", nullptr},
    };
    bool first = true;
    for (const auto& group : groups) {
        if (!first)
            m_quickBar->addSeparator();
        first = false;
        for (const char* const* name = group; *name; ++name)
            m_quickBar->addAction(Button(QString::fromLatin1(*name)));
    }
    // A category button opens its menu below itself on a plain click.
    for (int i = 0; i < 3; ++i) {
        // widgetForAction finds the tool button only once the action is on the bar, so this runs
        // after the groups are added; a missing widget is skipped.
        auto* tool = qobject_cast<QToolButton*>(m_quickBar->widgetForAction(Button(QStringLiteral("bbtnTestCategory%1").arg(i))));
        if (!tool)
            continue;
        tool->setPopupMode(QToolButton::InstantPopup);
        // The refresh is posted with a zero timeout, so it runs after the menu has finished
        // hiding.
        connect(m_categoryMenus[size_t(i)], &QMenu::aboutToHide, this,
                [this] { QTimer::singleShot(0, this, &TMainRibbon::RefreshHover); });
    }
    // A dialog opened from the bar takes the pointer with it: see RefreshHover.
    window->installEventFilter(this);
    m_quickBar->installEventFilter(this);
    // Runs after the buttons are on the bar, because it sizes their widgets.
    FitCategoryButtons();
}

void TMainRibbon::RefreshHover()
{
    // A button keeps its hovered look when the pointer left it while a menu
    // or a modal dialog it opened held the pointer: every button of the bar
    // then looked highlighted. Each looks again where the pointer really is.
    for (QToolButton* tool : m_quickBar->findChildren<QToolButton*>()) {
        // Only buttons that claim the pointer without containing it are reset; a button really
        // under the pointer keeps its hover.
        if (tool->underMouse() && !tool->rect().contains(tool->mapFromGlobal(QCursor::pos()))) {
            tool->setAttribute(Qt::WA_UnderMouse, false);
            tool->update();
        }
    }
}

bool TMainRibbon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || (watched == m_quickBar && event->type() == QEvent::Leave))
        RefreshHover();
    // The filter only observes; the base class result lets every event through.
    return QObject::eventFilter(watched, event);
}

void TMainRibbon::FitCategoryButtons()
{
    // Qt sizes a button that opens its menu on a click to its caption alone
    // and draws the arrow in its lower right corner, over the caption's last
    // character: the button is widened by the arrow, which moves the centred
    // caption clear of it.
    for (int i = 0; i < 3; ++i) {
        auto* tool = qobject_cast<QToolButton*>(m_quickBar->widgetForAction(Button(QStringLiteral("bbtnTestCategory%1").arg(i))));
        if (!tool)
            continue;
        const int arrow = tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
        tool->setMinimumWidth(tool->sizeHint().width() + arrow);
    }
}

void TMainRibbon::MakeHiddenMenus(QMainWindow* window)
{
    // Filled at start-up, placed in neither bar.
    const char* const names[][2] = {
        {"bbtnDevData", "设备监控"},     {"bbtnDevParam", "设备设置"}, {"bbtnChannelParam", "通道参数"},
        {"bbtnChannelJZ", "通道校准"}, {"bbtnChannelJD", "通道检定"},
    };
    for (const auto& entry : names) {
        auto* menu = new QMenu(U(entry[1]), window);
        menu->setObjectName(QString::fromLatin1(entry[0]));
        menu->menuAction()->setObjectName(QString::fromLatin1(entry[0]));
        m_menus.insert(menu->objectName(), menu);
        m_buttons.insert(menu->objectName(), menu->menuAction());
    }
    // The bbtnChannelJD menu is filled like the others, but its action stays hidden.
    Button(QStringLiteral("bbtnChannelJD"))->setVisible(false);
}

QAction* TMainRibbon::Button(const QString& name) const
{
    return m_buttons.value(name, nullptr);
}

QMenu* TMainRibbon::Menu(const QString& name) const
{
    return m_menus.value(name, nullptr);
}

void TMainRibbon::ClearMenu(QMenu* menu)
{
    // QMenu::clear deletes the menu's own actions itself; each is taken out
    // first so that a button is freed exactly once.
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items) {
        menu->removeAction(item);
        if (item->parent() == menu)
            delete item;
    }
}

void TMainRibbon::BuildTestMenus(ITestManager& tests)
{
    for (QMenu* menu : m_categoryMenus)
        ClearMenu(menu);
    for (int i = 0; i < tests.Count(); ++i) {
        IMainInfo* info = tests.GetTestInfo(i);
        const QString category = info->GetAddValue(QStringLiteral("category"));
        // TC01 goes to menu 1 and TC02 to menu 2; anything else, TC00, empty or unknown, goes to
        // menu 0. Case is ignored.
        int target = 0;
        if (category.compare(QLatin1String("TC01"), Qt::CaseInsensitive) == 0)
            target = 1;
        else if (category.compare(QLatin1String("TC02"), Qt::CaseInsensitive) == 0)
            target = 2;
        QMenu* menu = m_categoryMenus[size_t(target)];
        // Each item runs actSelectTest with the test's key as hint and its index in the manager as
        // tag, so SelectTest loads the test that was clicked.
        QAction* item = m_actions->MakeButton(menu, QStringLiteral("btnTest%1").arg(i), QStringLiteral("actSelectTest"),
                                              info->GetDisplay(), i, info->GetKey());
        // Drops the icon MakeButton copied from actSelectTest, so menu entries show only their
        // captions.
        item->setIcon(QIcon());
        menu->addAction(item);
    }
    // A rebuild can empty or fill a category, so the enabled states and check marks are computed
    // again.
    ApplyCategoryStates();
}

void TMainRibbon::ShowCurrentTest(const QString& testKey)
{
    // Remembered so that ApplyCategoryStates can restore the check marks after the menus are
    // rebuilt.
    m_currentTest = testKey;
    for (int i = 0; i < 3; ++i) {
        bool current = false;
        // A category is checked when any of its items has the key as hint, ignoring case; an empty
        // key unchecks all three.
        for (QAction* item : m_categoryMenus[size_t(i)]->actions())
            current = current
                || (!testKey.isEmpty() && TMainActions::Hint(item).compare(testKey, Qt::CaseInsensitive) == 0);
        Button(QStringLiteral("bbtnTestCategory%1").arg(i))->setChecked(current);
    }
}

void TMainRibbon::ApplyCategoryStates()
{
    for (int i = 0; i < 3; ++i) {
        QAction* button = Button(QStringLiteral("bbtnTestCategory%1").arg(i));
        const bool empty = m_categoryMenus[size_t(i)]->isEmpty();
        // A category button is usable only while the test is idle and its menu has items.
        button->setEnabled(m_idle && !empty);
        // An empty string gives the caption back as the tip.
        button->setToolTip(empty ? U("此类别中没有试验") : QString());
    }
    ShowCurrentTest(m_currentTest);
}

void TMainRibbon::BuildDeviceMenus(IDeviceManager& devices)
{
    const char* const lists[] = {"bbtnDevData", "bbtnDevParam", "bbtnChannelParam", "bbtnChannelJZ", "bbtnChannelJD"};
    for (const char* name : lists)
        ClearMenu(Menu(QString::fromLatin1(name)));
    auto add = [this](const char* menu, const char* command, const QString& caption, int tag, const QString& hint) {
        QMenu* target = Menu(QString::fromLatin1(menu));
        QAction* item = m_actions->MakeButton(target, QString(), QString::fromLatin1(command), caption, tag, hint);
        target->addAction(item);
    };
    for (int i = 0; i < devices.Count(); ++i) {
        IMainInfo* info = devices.GetDeviceInfo(i);
        const QString key = info->GetKey();
        const QString display = info->GetDisplay();
        // Device entries carry the device index as tag and the device key as hint. Channel entries
        // below carry the channel's index within its device and a key joined with AddParam.
        add("bbtnDevData", "actDevData", display, i, key);
        add("bbtnDevParam", "actDevParam", display, i, key);
        // The bar's bbtnDevParam1 and bbtnDevData1 act on the first device: they get its key as
        // hint and tag 0.
        if (i == 0) {
            for (const char* name : {"bbtnDevParam1", "bbtnDevData1"}) {
                TMainActions::SetTag(Button(QString::fromLatin1(name)), 0);
                TMainActions::SetHint(Button(QString::fromLatin1(name)), key);
            }
        }
        IDevice* device = devices.GetDevice(i);
        IUIList* samples = device ? device->GetSampleList() : nullptr;
        // A device without sample list adds no channel entries.
        for (int j = 0; samples && j < samples->Count(); ++j) {
            IKeyDisplayValue* channel = samples->GetItem(j);
            const QString hint = AddParam(key, channel->GetKey());
            add("bbtnChannelParam", "actChannelParam", channel->GetDisplay(), j, hint);
            add("bbtnChannelJZ", "actChannelJZ", channel->GetDisplay(), j, hint);
            add("bbtnChannelJD", "actChannelJD", channel->GetDisplay(), j, hint);
        }
    }
}

void TMainRibbon::ApplyButtonVisibility(TDataSet& rows)
{
    for (size_t i = 0; i < kQuickButtons.size(); ++i) {
        // A button is hidden when the rows are empty, its row id is missing or the row's value
        // converts to false; Locate moves the data set's cursor.
        const bool shown = !rows.IsEmpty() && rows.Locate(QStringLiteral("id"), QString::fromLatin1(kQuickRows[i]))
            && OleToBool(rows.FieldValue(QStringLiteral("value")));
        Button(QString::fromLatin1(kQuickButtons[i]))->setVisible(shown);
    }
}

void TMainRibbon::ApplyTestState(TTestState state)
{
    m_actions->SetEnabled(QStringLiteral("actUp"), state == tsNone);
    m_actions->SetEnabled(QStringLiteral("actPosi"), state == tsNone);
    // Idle means no test, after a test, or stopped; any other state disables the commands below.
    const bool idle = state == tsNone || state == tsAfter || state == tsStop;
    // Stored before ApplyCategoryStates, which reads it.
    m_idle = idle;
    ApplyCategoryStates();
    for (const char* name : {"actNewTest", "actReset", "actPrint", "actReport", "actChannelJZ", "actDevParam",
                             "actCustomParam", "actTestParam", "actEndGroup"})
        m_actions->SetEnabled(QString::fromLatin1(name), idle);
    // bbtnLWCZ is a top-level menu without command, so its menu action is enabled directly.
    Button(QStringLiteral("bbtnLWCZ"))->setEnabled(idle);
    for (const char* name : kAdministrationMenus)
        Button(QString::fromLatin1(name))->setEnabled(idle && m_administrator);
}

const QStringList& TMainRibbon::AdministrationCommands()
{
    // Denied to non-administrators through SetPermitted, which disables these commands and their
    // bound buttons and makes Execute refuse them with a message.
    static const QStringList commands{
        QStringLiteral("actReportSettings"), QStringLiteral("actUISettings"), QStringLiteral("actTestManage"),
        QStringLiteral("actDevData"),        QStringLiteral("actDeviceManage"), QStringLiteral("actSysParam"),
        QStringLiteral("actButton"),         QStringLiteral("actDispManage"),   QStringLiteral("actUnit"),
        QStringLiteral("actUser"),           QStringLiteral("actRule"),
    };
    return commands;
}

void TMainRibbon::ApplyAdministrationRights(bool administrator)
{
    m_administrator = administrator;
    for (const char* name : kAdministrationMenus) {
        QAction* menu = Button(QString::fromLatin1(name));
        // Non-administrators do not see these submenus; for administrators they are enabled only
        // while idle.
        menu->setVisible(administrator);
        menu->setEnabled(administrator && m_idle);
    }
    for (const QString& command : AdministrationCommands())
        m_actions->SetPermitted(command, administrator);
}

const std::array<const char*, 16>& TMainRibbon::QuickButtonNames()
{
    // The same arrays ApplyButtonVisibility uses, paired by index.
    return kQuickButtons;
}

const std::array<const char*, 16>& TMainRibbon::QuickButtonRows()
{
    return kQuickRows;
}
