#pragma once

// A folder on a medium of its own that has no room left: a small memory
// file system mounted over the folder and filled to its last byte, so that
// any write into it fails as on a full disk. Undone when the object goes.
// Needs the right to mount (the tests run as root); Mounted() says whether
// it took.

#include <QDir>
#include <QFile>
#include "tests/support/MountCommand.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace fakes {

class FullMedium
{
public:
    // beforeFilling puts into the folder what the case needs there.
    explicit FullMedium(const QString& folder, const std::function<void(const QString& folder)>& beforeFilling = {})
        : m_folder(folder)
    {
        QDir().mkpath(m_folder);
        m_mounted = RunMount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=256k"),
                         QStringLiteral("tmpfs"), m_folder});
        if (!m_mounted)
            return;
        if (beforeFilling)
            beforeFilling(m_folder);
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const QByteArray block(4096, '\0');
            while (filler.write(block) == block.size()) {
            }
        }
    }
    ~FullMedium()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    FullMedium(const FullMedium&) = delete;
    FullMedium& operator=(const FullMedium&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace fakes
