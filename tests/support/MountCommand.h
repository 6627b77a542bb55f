// mount(8) run with the given arguments: true when it ended normally with
// status 0 within 10 s. The helpers that lay a medium over a test's files
// (read-only, full) share it.
#pragma once

#include <QProcess>
#include <QStringList>

namespace fakes {

inline bool RunMount(const QStringList& arguments)
{
    QProcess mount;
    mount.start(QStringLiteral("mount"), arguments);
    return mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
}

} // namespace fakes
