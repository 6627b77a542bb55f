/*
 * Gives interface classes helpers that register their declared interface with a registry, by
 * default the system's registry from sys(), and gives the system root object the program folder
 * and fixed subfolders built on it. The folder comes from an override stored on the system object,
 * else the application object, else the running executable's own path.
 */
#include "package/registry/IntfObj.h"

#include "package/registry/Sys.h"
#include "package/files/SysFunction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace intf_detail {
void SetRefCounted(TIntfObj& object, bool refCounted)
{
    // TIntfClass::Of sets this when making an object: true only for an ilAuto lookup, since
    // CreateIntfObj passes that.
    object.m_refCounted = refCounted;
}
} // namespace intf_detail

void TIntfObj::RegistryOwnIntf(TIntfFactory& factory, const TIntfClass& intfClass, TIntfLifecycle lifecycle)
{
    const std::vector<TIntfId>& own = intfClass.OwnIntfs();
    // Exactly one declared interface is needed: none raises, and two or more raise because the
    // choice is ambiguous; RegistryIntfAs takes an explicit identifier instead.
    if (own.empty())
        throw Exception(Format(QStringLiteral("注册接口时，类[%s]没有实现任何接口，不能注册进系统!"), {intfClass.Name()}));
    if (own.size() > 1)
        throw Exception(Format(QStringLiteral("注册接口时，类[%s]实现了多个接口，系统不知道要注册哪个，请指定参数注册！"),
                               {intfClass.Name()}));
    factory.RegIntf(own.front(), intfClass, lifecycle);
}

void TIntfObj::RegistryIntfAs(TIntfFactory& factory, const QString& name, const TIntfId& iid,
                              const TIntfClass& intfClass, TIntfLifecycle lifecycle)
{
    // Checked here as well, so the caller gets this message before the registry's own check
    // raises.
    if (!intfClass.Implements(iid))
        throw Exception(Format(QStringLiteral("类[%s]并没有实现[%s]接口，不能注册！"), {intfClass.Name(), iid.Text()}));
    factory.RegIntf(name, iid, intfClass, lifecycle);
}

void TIntfObj::RegistryOwnIntf(const TIntfClass& intfClass, TIntfLifecycle lifecycle)
{
    RegistryOwnIntf(sys(), intfClass, lifecycle);
}

void TIntfObj::RegistryIntfAs(const QString& name, const TIntfId& iid, const TIntfClass& intfClass,
                              TIntfLifecycle lifecycle)
{
    RegistryIntfAs(sys(), name, iid, intfClass, lifecycle);
}

// ---- TSysRootIntfObj ----------------------------------------------------------------

namespace {

QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString TSysRootIntfObj::ProgramFolder()
{
    // SysAlive is tested first, so the system object is asked for the override only while it is
    // alive.
    if (SysAlive() && !sys().ProgramFolderOverride().isEmpty())
        return sys().ProgramFolderOverride();
    // applicationDirPath has no trailing slash, so one is added: "/opt/app/bin" becomes
    // "/opt/app/bin/".
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    // Before the application object exists: the folder of /proc/self/exe.
    return WithSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2));
}

void TSysRootIntfObj::SetProgramFolder(const QString& folder)
{
    // An empty folder clears the override; any other is normalized and ended with a slash:
    // "/opt/app/./bin" gives "/opt/app/bin/".
    sys().SetProgramFolderOverride(folder.isEmpty() ? QString() : WithSlash(QDir::cleanPath(folder)));
}

QString TSysRootIntfObj::AppPath() const
{
    return ProgramFolder();
}

QString TSysRootIntfObj::ErrPath() const
{
    // The subfolders rely on ProgramFolder ending in a slash: "/opt/app/bin/" gives
    // "/opt/app/bin/error/".
    return AppPath() + QStringLiteral("error/");
}

QString TSysRootIntfObj::DevicePath() const
{
    return AppPath() + QStringLiteral("device/");
}

QString TSysRootIntfObj::TestPath() const
{
    return AppPath() + QStringLiteral("test/");
}

QString TSysRootIntfObj::TestDataPath() const
{
    return AppPath() + QStringLiteral("data/");
}
