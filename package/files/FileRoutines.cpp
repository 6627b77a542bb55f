/*
 * Free functions for the program's files: listing a folder, checking and joining file names,
 * mapping names to and from the program folder, deleting a folder tree, reading with a bound and
 * starting a program. They share no state. GetAppRelativeFile and GetAbsFile read the program
 * folder from TSysRootIntfObj::ProgramFolder on each call. FileInFolder depends on IsPlainFileName
 * to keep a name inside its folder.
 */
#include "package/files/FileRoutines.h"

#include "package/registry/IntfObj.h"
#include "package/registry/SysException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {
const QChar kSlash = QLatin1Char('/');

// Deletes what the folder holds, depth first, then the folder; true when it is gone.
bool RemoveTree(const QString& folder)
{
    // all records whether every entry went; a failure does not stop the loop, so as much as
    // possible is removed before the result is known.
    bool all = true;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // isDir() and isFile() look through a link: the link is asked first.
        if (entry.isSymLink())
            all = false;
        else if (entry.isDir())
            all = RemoveTree(entry.filePath()) && all;
        else if (entry.isFile())
            all = QFile::remove(entry.filePath()) && all;
        else
            all = false;
    }
    return all && QDir().rmdir(folder);
}

// The text without the blanks and control characters it begins with.
QString TrimLeft(const QString& text)
{
    qsizetype i = 0;
    // Every code unit up to U+0020 counts as blank, so tabs and line breaks are skipped along with
    // spaces.
    while (i < text.size() && text[i].unicode() <= 0x20)
        ++i;
    return text.mid(i);
}
} // namespace

void FindFiles(const QString& folder, const QString& extension, QStringList& list)
{
    list.clear();
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (extension.isEmpty()) {
            list.append(name);
            continue;
        }
        // Only the text from the last dot is compared: for "a.tar.xml" that is ".xml". A name
        // without a dot never matches a non-empty extension.
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        if (dot >= 0 && name.mid(dot).compare(extension, Qt::CaseInsensitive) == 0)
            list.append(name);
    }
    // A stable order: the load order of plug-ins and "the first file wins" rest on it.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int ci = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by code unit, so "A.xml" comes before "a.xml"
        // and the result never depends on the listing order.
        return ci != 0 ? ci < 0 : a < b;
    });
}

bool IsPlainFileName(const QString& name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    constexpr int kMaxBytes = 255 - 4;
    if (name.isEmpty() || name.contains(QStringLiteral("..")) || name.trimmed() != name
        || name.endsWith(QLatin1Char('.')) || name.toUtf8().size() > kMaxBytes)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c);
    });
}

QString FileInFolder(const QString& folder, const QString& name)
{
    if (!IsPlainFileName(name))
        throw Exception(QStringLiteral("file name refused: \"%1\" is no plain file name in %2").arg(name, folder));
    // An empty folder gives the bare name, and a folder ending in "/" gets no second one: "/data/"
    // and "x.mdb" give "/data/x.mdb".
    if (folder.isEmpty() || folder.endsWith(kSlash))
        return folder + name;
    return folder + kSlash + name;
}

void DeleteDir(const QString& folder)
{
    // An empty name would be the working folder.
    if (folder.trimmed().isEmpty())
        return;
    // cleanPath drops a final "/" and resolves "." and "..", so the checks below see the folder
    // the name leads to: "/tmp/.." becomes "/" and is refused.
    const QString path = QDir::cleanPath(folder);
    const QFileInfo info(path);
    if (path == QLatin1String("/") || QDir(path).isRoot() || info.isSymLink() || !info.isDir())
        return;
    RemoveTree(path);
}

QString GetAppRelativeFile(const QString& file)
{
    const QString folder = TSysRootIntfObj::ProgramFolder();
    if (!TrimLeft(file).startsWith(folder, Qt::CaseSensitive))
        return file;
    const qsizetype at = file.indexOf(folder, 0, Qt::CaseInsensitive);
    return file.left(at) + file.mid(at + folder.size());
}

QString GetAbsFile(const QString& file)
{
    if (!file.startsWith(kSlash))
        return file;
    QString folder = TSysRootIntfObj::ProgramFolder();
    if (folder.endsWith(kSlash))
        folder.chop(1);
    return folder + file;
}

QByteArray ReadAtMost(QIODevice& device, qint64 most)
{
    constexpr qint64 kFirstStep = 64 * 1024;
    // One byte beyond most is asked for, so a device holding more than most bytes can be told from
    // one holding exactly most. A negative most counts as zero.
    const qint64 want = std::max<qint64>(most, 0) + 1;
    QByteArray bytes;
    // Each pass asks for at most twice the previous step and never past want. For most = 100 a
    // single read of 101 bytes is tried; for a large bound the reads are 64 KiB, then 128 KiB, and
    // so on.
    for (qint64 step = kFirstStep; bytes.size() < want; step *= 2) {
        const qsizetype at = bytes.size();
        const qint64 room = std::min(step, want - at);
        bytes.resize(at + qsizetype(room));
        const qint64 got = device.read(bytes.data() + at, room);
        bytes.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
    }
    return bytes;
}

bool RunExe(const QString& file, const QStringList& arguments)
{
    QProcess process;
    // All three channels go to the null device, so the child never waits for input and never fills
    // a pipe that nobody reads.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(file, arguments);
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}
