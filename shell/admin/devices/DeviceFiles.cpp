#include "shell/admin/devices/DeviceFiles.h"

#include "package/files/FileFailure.h"
#include "package/files/FileRoutines.h"
#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"
#include "package/registry/SysException.h"

#include <QFile>
#include <QTemporaryFile>

namespace DeviceFiles {

namespace {

// A definition file whole: never more than a packed file can be.
QByteArray ReadAll(const QString& file)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("无法读取文件:") + file);
    const qint64 most = PackedFileBytesLimit();
    QByteArray bytes = ReadAtMost(source, most);
    if (bytes.size() > most)
        throw Exception(QStringLiteral("文件过大, 不是有效的设备配置文件:") + file);
    return bytes;
}

// Replaces the target with the bytes through a temporary file; a target
// that cannot be written keeps what it held.
void WriteWhole(const QString& target, const QByteArray& bytes)
{
    const QString cause = ReplaceFileWhole(target, bytes);
    if (!cause.isEmpty())
        throw Exception(QStringLiteral("无法写入文件:") + target + QStringLiteral(": ") + cause);
}

} // namespace

QString ExportName(const QString& display, const QDate& date)
{
    return display + QLatin1Char('[') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(']');
}

void Export(const QString& definitionFile, const QString& target)
{
    WriteWhole(target, ReadAll(definitionFile));
}

QString CheckImport(const QString& file, const QString& typeKey)
{
    pugi::xml_document document;
    try {
        LoadXMLFile(document, file);
    } catch (const std::exception& e) {
        return QStringLiteral("不是有效的设备配置文件:") + ExceptionMessage(e);
    }
    const pugi::xml_node root = document.document_element();
    if (QString::fromUtf8(root.name()).compare(QStringLiteral("DEVICE"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("不是设备配置文件(根节点不是 DEVICE)!");
    const QString value = QString::fromUtf8(root.attribute("value").value());
    if (value.compare(typeKey, Qt::CaseInsensitive) != 0)
        return Format(QStringLiteral("设备类型不符: 文件为 %s, 设备为 %s!"), {value, typeKey});
    return QString();
}

void Import(const QString& file, const QString& definitionFile, const QString& typeKey)
{
    // The bytes checked are the bytes written: the file is read once and
    // its copy checked.
    const QByteArray bytes = ReadAll(file);
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        throw Exception(QStringLiteral("无法读取文件:") + file);
    copy.close();
    const QString refused = CheckImport(copy.fileName(), typeKey);
    if (!refused.isEmpty())
        throw Exception(QStringLiteral("导入失败,") + refused);
    WriteWhole(definitionFile, bytes);
}

} // namespace DeviceFiles
