// packxml: makes a packed definition file of the installation from its plain
// XML source, only when the packed file is missing.
//
//   packxml <source.xml> <packed.xml>
//
// An existing packed file is never touched: the program may have changed it
// (connection settings, calibration tables, parameters). The source is read
// as UTF-8 XML (a source declaring another encoding is refused) and written
// through the system's own packed-file writer, which writes GBK text declared
// as GBK and replaces the target through a temporary file, so a failed run
// leaves no half file.
#include "package/files/SysFunction.h"
#include "package/registry/SysException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: packxml <source.xml> <packed.xml>\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (QFileInfo::exists(target))
        return 0;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "packxml: cannot read %s\n", qPrintable(source));
        return 1;
    }
    const QByteArray text = file.readAll();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.constData(), size_t(text.size()),
                                                               pugi::parse_default | pugi::parse_declaration,
                                                               pugi::encoding_utf8);
    if (!parsed) {
        std::fprintf(stderr, "packxml: %s at offset %lld: %s\n", qPrintable(source), qlonglong(parsed.offset),
                     parsed.description());
        return 1;
    }
    // Sources are UTF-8; one that declares another encoding would be misread.
    const pugi::xml_node declaration = document.first_child();
    const char* encoding = declaration.type() == pugi::node_declaration ? declaration.attribute("encoding").value() : "";
    if (*encoding && QByteArray(encoding).toUpper() != "UTF-8") {
        std::fprintf(stderr, "packxml: %s declares encoding \"%s\"; sources are read as UTF-8\n", qPrintable(source),
                     encoding);
        return 1;
    }
    try {
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw EFCreateError(QStringLiteral("cannot make the folder of ") + target);
        SaveXMLFile(document, target);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "packxml: %s\n", qPrintable(ExceptionMessage(e)));
        return 1;
    }
    std::printf("packxml: made %s\n", qPrintable(target));
    return 0;
}
