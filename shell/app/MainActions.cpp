/*
 * Builds the main window's command actions from two fixed tables and routes every trigger, of a
 * command or of a bound button, through Execute. Each action stores its own name in the command
 * property, so Command works alike for commands and buttons; the hint and tag live in dynamic
 * properties too. The enabled state combines three separate records: the test state in
 * m_stateEnabled, availability in m_unavailable and the account's rights in m_denied. Changing one
 * of them therefore never loses the others.
 */
#include "shell/app/MainActions.h"

#include "package/registry/SysException.h"

#include <QAction>
#include <QVariant>

namespace {

// Names of the dynamic properties that carry a button's hint, tag and bound command.
const char* const kHint = "hint";
const char* const kTag = "tag";
const char* const kCommand = "command";

// available = false: the command's window or service is not part of the
// program yet (test, device and display management, layout designer,
// connection and device settings, application and button settings, units).
struct TActionEntry
{
    const char* name;
    const char* caption; // UTF-8
    bool available;
};

// The table order becomes the order of ActionNames, which the ribbon and the command installer
// walk.
const TActionEntry kActions[] = {
    {"actSelectTest", "", true},
    {"actNewTest", "新建试验", true},
    {"actContinueTest", "继续试验", true},
    {"actTestParam", "试验设置", true},
    {"actCustomParam", "试验信息", true},
    {"actReportSettings", "报表设置", true},
    {"actTestManage", "试验管理", true},
    {"actRun", " 上  升 ", true},
    {"actStop", " 定  位 ", true},
    {"actUp", " 上  升 ", true},
    {"actPosi", " 定  位 ", true},
    {"actEnd", "模拟破碎", true},
    {"actEndGroup", "结束一组", true},
    {"actReport", "查询报表", true},
    {"actPrint", "打印报表", true},
    {"actOnlineLink", "联网连接", true},
    {"actOnlineUpload", "上传数据", true},
    {"actUISettings", "界面布局", true},
    {"actDispManage", "示窗管理", true},
    {"actExport", " 导  出 ", true},
    {"actPreDefine", "预定义示值", true},
    {"actDefine", "自定义示值", true},
    {"actOnline", "联网设定", true},
    {"actParam", "常规参数", true},
    {"actReset", " 复  位 ", true},
    {"actNext", " 下一步 ", true},
    {"actDeviceConn", "联机设置", true},
    {"actDeviceManage", "设备管理", true},
    {"actDevParam", "设备设置", true},
    {"actChannelParam", "通道参数", true},
    {"actChannelJZ", "设备校准", true},
    {"actChannelJD", "设备检定", true},
    {"actLoadJZ", "载荷校准", true},
    {"actDevData", "设备监控", true},
    {"actClearError", "清除", true},
    {"actVersion", "版本信息", true},
    {"actSysParam", "系统参数", true},
    {"actButton", "菜单管理", true},
    {"actUnit", "单位管理", true},
    {"actUser", "用户管理", true},
    {"actRule", "角色管理", true},
    {"actPower", "权限管理", true},
    {"actCHS", "中文", true},
    {"actENG", "English", true},
    {"actAbout", "售后服务", true},
    {"actExit", " 退 出 ", true},
};

// The skin commands: name, caption and the skin name in the hint. The first
// eight have captions and buttons in the skin menu; the others share the handler.
struct TSkinEntry
{
    const char* name;
    const char* caption;
    const char* skin;
};

// The skin name goes into the hint; the command installer gives the skin handler to every action
// with a non-empty hint.
const TSkinEntry kSkinActions[] = {
    {"actOffice2007Black", "黑色风格", "Office2007Black"},
    {"actOffice2007Blue", "蓝色风格", "Office2007Blue"},
    {"actOffice2007Green", "绿色风格", "Office2007Green"},
    {"actOffice2007Pink", "粉红风格", "Office2007Pink"},
    {"actOffice2007Silver", "银色风格", "Office2007Silver"},
    {"actOffice2010Black", "黑色风格1", "Office2010Black"},
    {"actOffice2010Blue", "蓝色风格1", "Office2010Blue"},
    {"actOffice2010Silver", "银色风格1", "Office2010Silver"},
    {"actOffice2013DarkGray", "Office2013DarkGray", "Office2013DarkGray"},
    {"actOffice2013LightGray", "Office2013LightGray", "Office2013LightGray"},
    {"actOffice2013White", "Office2013White", "Office2013White"},
    {"actTheAsphaltWorld", "TheAsphaltWorld", "TheAsphaltWorld"},
    {"actDefaultPainters", "DefaultPainters", "DefaultPainters"},
    {"actValentine", "Valentine", "Valentine"},
    {"actVS2010", "VS2010", "VS2010"},
    {"actWhiteprint", "Whiteprint", "Whiteprint"},
    {"actXmas2008Blue", "Xmas2008Blue", "Xmas2008Blue"},
};

} // namespace

TMainActions::TMainActions(QObject* owner, TErrorReport report)
    : QObject(owner)
    , m_report(std::move(report))
{
    setObjectName(QStringLiteral("actlst1"));
    for (const TActionEntry& entry : kActions)
        Add(QString::fromLatin1(entry.name), QString::fromUtf8(entry.caption), entry.available);
    for (const TSkinEntry& entry : kSkinActions)
        Add(QString::fromLatin1(entry.name), QString::fromUtf8(entry.caption), true, QString::fromLatin1(entry.skin));
}

void TMainActions::Add(const QString& name, const QString& caption, bool available, const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty(kCommand, name);
    SetHint(action, hint);
    // Recorded so that ApplyEnabled keeps the command disabled whatever the test state or the
    // rights later say.
    if (!available) {
        m_unavailable.insert(name);
        action->setEnabled(false);
    }
    // The command passes itself as sender, so a handler reached through the command reads the
    // command's own hint, such as a skin name.
    connect(action, &QAction::triggered, this, [this, action] { Execute(Command(action), action); });
    m_actions.insert(name, action);
    m_order.append(name);
}

QAction* TMainActions::Action(const QString& name) const
{
    return m_actions.value(name, nullptr);
}

void TMainActions::SetHandler(const QString& name, THandler handler)
{
    m_handlers.insert(name, std::move(handler));
}

void TMainActions::Execute(const QString& name, QAction* sender)
{
    QAction* action = Action(name);
    if (!action)
        return;
    // Rights are checked before the enabled state. A denied command is also disabled, so testing
    // the enabled state first would drop it without the refusal message.
    if (!IsPermitted(name)) {
        if (m_report)
            m_report(QStringLiteral("没有权限:") + action->text().trimmed());
        return;
    }
    if (!action->isEnabled())
        return;
    auto handler = m_handlers.constFind(name);
    if (handler == m_handlers.constEnd() || !*handler)
        return;
    // A std::exception is reported with the text from ExceptionMessage, anything else with a fixed
    // text, and nothing propagates to the caller.
    try {
        (*handler)(sender ? sender : action);
    } catch (const std::exception& e) {
        if (m_report)
            m_report(ExceptionMessage(e));
    } catch (...) {
        if (m_report)
            m_report(QStringLiteral("unknown exception"));
    }
}

void TMainActions::SetEnabled(const QString& name, bool enabled)
{
    // Stored so that a later rights change can recompute the result. Example: SetEnabled false,
    // then SetPermitted true, still leaves the command disabled.
    m_stateEnabled.insert(name, enabled);
    ApplyEnabled(name);
}

void TMainActions::SetPermitted(const QString& name, bool permitted)
{
    if (permitted)
        m_denied.remove(name);
    else
        m_denied.insert(name);
    ApplyEnabled(name);
}

void TMainActions::ApplyEnabled(const QString& name)
{
    if (QAction* action = Action(name))
        action->setEnabled(m_stateEnabled.value(name, true) && IsAvailable(name) && IsPermitted(name));
}

QAction* TMainActions::MakeButton(QObject* parent, const QString& objectName, const QString& command,
                                  const QString& caption, int tag, const QString& hint)
{
    QAction* bound = Action(command);
    // With an unknown command the button is still made, with its own caption and no icon;
    // triggering it does nothing, because Execute finds no action.
    auto* button = new QAction(caption.isEmpty() && bound ? bound->text() : caption, parent);
    button->setObjectName(objectName);
    button->setProperty(kCommand, command);
    SetTag(button, tag);
    SetHint(button, hint);
    // The icon is copied once. The enabled state is copied now and then follows the command
    // through enabledChanged, so SetEnabled and SetPermitted reach every bound button.
    if (bound) {
        button->setIcon(bound->icon());
        button->setEnabled(bound->isEnabled());
        connect(bound, &QAction::enabledChanged, button, &QAction::setEnabled);
    }
    connect(button, &QAction::triggered, this, [this, button] { Execute(Command(button), button); });
    return button;
}

QString TMainActions::Hint(const QAction* action)
{
    return action ? action->property(kHint).toString() : QString();
}

void TMainActions::SetHint(QAction* action, const QString& hint)
{
    action->setProperty(kHint, hint);
    // Without a hint the tooltip is the trimmed caption, so the padding spaces of captions do not
    // show.
    action->setToolTip(hint.isEmpty() ? action->text().trimmed() : hint);
}

int TMainActions::Tag(const QAction* action)
{
    return action ? action->property(kTag).toInt() : 0;
}

void TMainActions::SetTag(QAction* action, int tag)
{
    action->setProperty(kTag, tag);
}

QString TMainActions::Command(const QAction* action)
{
    return action ? action->property(kCommand).toString() : QString();
}
