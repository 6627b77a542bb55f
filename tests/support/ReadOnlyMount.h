#pragma once

// A file made read-only where it lies, as a read-only medium or mount makes
// it: the file bound over itself and the binding remounted read-only, so
// that no write reaches it, not even one of root (whom mode bits do not
// stop). Undone when the object goes. Needs the right to mount (the tests
// run as root); Mounted() says whether it took.

#include "tests/support/MountCommand.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace fakes {

class ReadOnlyMount
{
public:
    explicit ReadOnlyMount(const QString& file)
        : m_file(file)
    {
        if (RunMount({QStringLiteral("--bind"), m_file, m_file})) {
            m_bound = true;
            m_mounted = RunMount({QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), m_file});
        }
    }
    ~ReadOnlyMount()
    {
        // Lazily: a connection still open on the file must not keep the mount.
        if (m_bound)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_file});
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    QString m_file;
    bool m_bound = false;
    bool m_mounted = false;
};

} // namespace fakes
