#include "package/files/FileFailure.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>

namespace {
// The system's own text of the failure; empty where it has none: Qt reads
// "Unknown error" (translated where a translation is loaded) for a device
// whose failure was given no text, which says no more than the cause.
QString OwnText(const QString& systemText)
{
    static const char* const kNone = "Unknown error";
    const QString text = systemText.trimmed();
    if (text == QLatin1String(kNone) || text == QCoreApplication::translate("QIODevice", kNone))
        return {};
    return text;
}

QString WithText(const QString& cause, const QString& systemText)
{
    const QString text = OwnText(systemText);
    return cause + (text.isEmpty() ? QString() : QStringLiteral(" (") + text + u')');
}

QString Failure(const QString& file, const QString& cause, const QString& systemText)
{
    return file + QStringLiteral(": ") + WithText(cause, systemText);
}
} // namespace

QString FileReadFailure(const QString& file, const QString& systemText)
{
    const QFileInfo info(file);
    QString cause;
    if (info.isDir())
        cause = QStringLiteral("是一个文件夹");
    else if (!info.exists())
        cause = QStringLiteral("文件不存在");
    else if (!info.isReadable())
        cause = QStringLiteral("文件不能读取");
    else
        cause = QStringLiteral("无法打开文件");
    return Failure(file, cause, systemText);
}

QString FileWriteFailure(const QString& file, const QString& systemText, qint64 bytes)
{
    return file + QStringLiteral(": ") + FileWriteCause(file, systemText, bytes);
}

QString FileWriteCause(const QString& file, const QString& systemText, qint64 bytes)
{
    const QFileInfo info(file);
    // The medium of the file, or of its folder when the file is not there.
    const QStorageInfo medium(info.exists() ? info.absoluteFilePath() : info.absolutePath());
    QString cause;
    if (info.isDir())
        cause = QStringLiteral("是一个文件夹");
    else if ((info.exists() && !info.isWritable()) || (medium.isValid() && medium.isReadOnly()))
        cause = QStringLiteral("文件只读");
    else if (medium.isValid() && medium.bytesAvailable() >= 0 && medium.bytesAvailable() < std::max<qint64>(bytes, 1))
        cause = QStringLiteral("磁盘已满");
    else
        cause = QStringLiteral("无法写入文件");
    return WithText(cause, systemText);
}

QString ReplaceFileWhole(const QString& file, const QByteArray& bytes)
{
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush() && out.commit())
        return {};
    // The cause is looked for while the temporary file still holds what it
    // took of the medium.
    const QString cause = FileWriteCause(file, out.errorString(), bytes.size());
    out.cancelWriting();
    return cause;
}
