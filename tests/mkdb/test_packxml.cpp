// packxml as the build runs it: every plain XML source of data/ becomes a
// packed file of a fresh program folder, whose text is GBK and says so.
#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

// Runs the build's rule for an installation file with packxml as its command.
int Pack(const QString& source, const QString& target)
{
    QProcess cmake;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leak detection is off in the child, so a sanitizer build that reports a leak at exit cannot
    // turn a successful pack into a nonzero code.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    cmake.setProcessEnvironment(env);
    cmake.setProcessChannelMode(QProcess::ForwardedChannels);
    // In CMake's script mode the -D value is set before the script runs, and the arguments after
    // "--" are passed to it: the packxml program and the source path.
    cmake.start(CMAKE_PROGRAM, {"-DOUTPUT=" + target, "-P", MAKE_IF_MISSING_SCRIPT, "--", PACKXML_PROGRAM, source});
    EXPECT_TRUE(cmake.waitForFinished(60000));
    // A crash or the 60 s timeout gives -1, so only a normal exit with code 0 counts as success.
    return cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
}

// An unreadable file gives an empty array, which then fails the content checks instead of
// throwing.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The display text of the source's root element, read as the UTF-8 it is.
QString SourceDisplay(const QString& source)
{
    pugi::xml_document doc;
    const QByteArray text = Read(source);
    // The encoding is forced to UTF-8, not taken from the declaration.
    EXPECT_TRUE(doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default, pugi::encoding_utf8));
    return XmlText(doc.document_element().attribute("chs").value());
}

TEST(PackXml, EveryPackedFileOfAFreshProgramFolderDeclaresTheGbkItHolds)
{
    QTemporaryDir folder;
    QStringList sources;
    QDirIterator it(DATA_FOLDER, {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        sources << it.next();
    // Sorting makes the packing order and the failure output independent of directory iteration
    // order.
    sources.sort();
    // These known files must be found, so a wrong DATA_FOLDER cannot pass with no sources at all.
    for (const char* shipped : {"App.xml", "device/xml/VEK01.xml", "test/xml/LUMO01.xml", "test/xml/KELT01.xml",
                                "online/Sample.xml"})
        EXPECT_TRUE(sources.contains(QDir(DATA_FOLDER).filePath(shipped))) << shipped;

    for (const QString& source : sources) {
        const QString relative = QDir(DATA_FOLDER).relativeFilePath(source);
        const QString target = folder.filePath(relative);
        // The target mirrors the source's path below the data folder, so its parent folders are
        // made first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        ASSERT_EQ(Pack(source, target), 0) << relative.toStdString();

        const QByteArray text = XTToUnCompressSoapPacket(Read(target));
        EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>")) << relative.toStdString() << ": "
                                                                                  << text.left(60).toStdString();
        QStringDecoder gbk("GBK");
        const QString decoded = gbk.decode(text);
        // Any byte sequence that is not valid GBK sets the error flag.
        EXPECT_FALSE(gbk.hasError()) << relative.toStdString();
        const QString display = SourceDisplay(source);
        EXPECT_FALSE(display.isEmpty()) << relative.toStdString();
        // The source's UTF-8 display text must come back unchanged from the GBK, inside the chs
        // attribute.
        EXPECT_TRUE(decoded.contains(QStringLiteral("chs=\"%1\"").arg(display))) << relative.toStdString();
    }
}

TEST(PackXml, SourceInAnotherEncodingIsRefusedAndNothingIsMade)
{
    QTemporaryDir folder;
    const QString source = folder.filePath("gbk.xml");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The source declares GBK rather than UTF-8 and has non-ASCII bytes in chs.
    file.write("<?xml version=\"1.0\" encoding=\"GBK\"?><APP key=\"APP\" chs=\"\xCF\xB5\xCD\xB3\"/>");
    file.close();
    EXPECT_NE(Pack(source, folder.filePath("App.xml")), 0);
    // A refused source must leave no output file.
    EXPECT_FALSE(QFile::exists(folder.filePath("App.xml")));
}

} // namespace
