#include "shell/report/TemplateFiles.h"

#include "package/files/FileFailure.h"
#include "package/files/FileRoutines.h"
#include "shell/report/ReportTemplate.h"
#include "shell/report/TemplateLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// At most this many characters of a proposed file name.
constexpr int kMaxDocumentName = 120;

// The most bytes a template of kMaxTemplateChars characters takes in UTF-8
// (three bytes for a character of the basic plane, four for two UTF-16
// units), with its byte-order mark.
constexpr qint64 kMaxTemplateBytes = 3 * qint64(TTemplateLimits::kMaxTemplateChars) + 3;

} // namespace

QString ReadTemplateFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("报表模板[%1]无法读取: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = ReadAtMost(file, kMaxTemplateBytes);
    if (bytes.size() > kMaxTemplateBytes)
        throw EReportError(QStringLiteral("报表模板[%1]过大(超过%2字节)").arg(fileName).arg(kMaxTemplateBytes));
    return QString::fromUtf8(bytes);
}

void WriteTemplateFile(const QString& fileName, const QString& text)
{
    const QString cause = ReplaceFileWhole(fileName, text.toUtf8());
    if (!cause.isEmpty())
        throw EFCreateError(QStringLiteral("报表模板[%1]无法保存: %2").arg(fileName, cause));
}

void CreateMissingTemplate(const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        throw EReportError(QStringLiteral("报表任务没有模板文件"));
    if (QFileInfo::exists(fileName))
        return;
    if (!QFileInfo(fileName).absoluteDir().exists())
        throw EFCreateError(QStringLiteral("报表模板[%1]无法创建: 文件夹不存在").arg(fileName));
    WriteTemplateFile(fileName, TReportTemplate::EmptyTemplateText());
}

QString DocumentFileName(const QString& documentName, const QString& templateFile)
{
    QString name;
    for (const QChar c : documentName.trimmed()) {
        static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
        name += c.isPrint() && !forbidden.contains(c) ? c : QLatin1Char('_');
    }
    // No hidden file, no "." or "..": a name stays a file in its folder.
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    name = name.left(kMaxDocumentName).trimmed();
    return name.isEmpty() ? QFileInfo(templateFile).completeBaseName() : name;
}

QString ProposedPdfFile(const QString& documentName, const QString& templateFile)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder + QLatin1Char('/') + DocumentFileName(documentName, templateFile) + QStringLiteral(".pdf");
}
