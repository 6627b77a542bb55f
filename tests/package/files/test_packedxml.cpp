#include "package/model/KeyDisplayValue.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"
#include "tests/support/FullMedium.h"
#include "tests/support/ReadOnlyMount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <atomic>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#define OSTRANA_WATCHES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTRANA_WATCHES_ALLOCATIONS 1
#endif
#endif
#ifdef OSTRANA_WATCHES_ALLOCATIONS
// The address sanitizer's own (sanitizer/allocator_interface.h, not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                        void (*free_hook)(const volatile void*));
#endif

namespace {

QString Fixture(const char* name)
{
    return QStringLiteral(QUENDA_TEST_FIXTURES "/") + QString::fromLatin1(name);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Decodes a packed file with Python's base64, zlib and gbk codec.
QString DecodeOutside(const QString& path)
{
    QProcess python;
    python.start("python3", {"-c",
        "import base64,sys,zlib; d=open(sys.argv[1],'rb').read();"
        "sys.stdout.buffer.write(zlib.decompress(base64.b64decode(d)).decode('gbk').encode('utf-8'))",
        path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

TEST(PackedFormat, LinesOf76WithCrLf)
{
    // Enough incompressible-looking text for several lines.
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += QByteArray::number(i * 7919 % 1009) + ',';
    const QByteArray packed = XTToCompressSoapPacket(text);
    const QList<QByteArray> lines = packed.split('\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines.last().isEmpty()); // the last line ends with CR LF too
    for (int i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].endsWith('\r'));
        if (i + 2 < lines.size())
            EXPECT_EQ(lines[i].size(), 77);
        else
            EXPECT_LE(lines[i].size(), 77);
    }
    EXPECT_EQ(XTToUnCompressSoapPacket(packed), text);
}

TEST(PackedFormat, EmptyTextIsTheEmptyZlibStream)
{
    // zlib.compress(b"") in Base64.
    EXPECT_EQ(XTToCompressSoapPacket(QByteArray()), QByteArray("eJwDAAAAAAE=\r\n"));
    EXPECT_EQ(XTToUnCompressSoapPacket("eJwDAAAAAAE=\r\n"), QByteArray());
}

// The length of the zlib stream, as another zlib reader counts it
// (Python: len(zlib.compress(text))), and what a packed file encodes.
TEST(PackedFormat, CompressedSizeIsTheLengthOfTheZlibStream)
{
    QByteArray allBytes;
    for (int i = 0; i < 1024; ++i)
        allBytes += char(i % 256);
    struct Case { QByteArray text; int size; };
    const Case cases[] = {
        {QByteArray(), 8}, {"a", 9}, {"hello", 13}, {QByteArray(10000, 'A'), 34}, {allBytes, 286},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XTCompressedSize(c.text), c.size) << c.text.size() << " bytes";
        EXPECT_EQ(QByteArray::fromBase64(XTToCompressSoapPacket(c.text).replace("\r\n", "")).size(), c.size);
    }
}

TEST(PackedFormat, ExactlyOneLineEndsWithOneCrLf)
{
    // Find a text whose Base64 is exactly 76 characters (57 compressed bytes).
    QByteArray text;
    for (int n = 1; n < 400; ++n) {
        QByteArray candidate;
        for (int i = 0; i < n; ++i)
            candidate += char('!' + (i * 37 + i / 3) % 90);
        const QByteArray packed = XTToCompressSoapPacket(candidate);
        if (packed.size() == 78) {
            text = candidate;
            EXPECT_TRUE(packed.endsWith("\r\n"));
            EXPECT_EQ(packed.indexOf('\r'), 76);
            break;
        }
    }
    EXPECT_FALSE(text.isEmpty()) << "no text packs to exactly 76 characters";
}

TEST(PackedFormat, ReadsAnyLineEnding)
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "<P key=\"" + QByteArray::number(i * 7919 % 1009) + "\"/>";
    const QByteArray packed = XTToCompressSoapPacket(text);
    QByteArray lf = packed, cr = packed, none = packed;
    lf.replace("\r\n", "\n");
    cr.replace("\r\n", "\r");
    none.replace("\r\n", "");
    for (const QByteArray& p : {packed, lf, cr, none, none + "\n\n"})
        EXPECT_EQ(XTToUnCompressSoapPacket(p), text);
}

TEST(PackedFormat, RefusesWhatIsNotPacked)
{
    const QByteArray bad[] = {
        "<?xml version=\"1.0\"?><APP key=\"APP\"/>", // plain XML
        "",                                          // nothing
        "eJwDAAAA\r\n",                              // a zlib stream cut short
        "aGVsbG8gd29ybGQ=\r\n",                      // Base64 of text that is not zlib
        "eJwDAAAAAAE=x\r\n",                         // text after the filling "="
        "eJwD AAAAAAE=\r\n",                         // a blank inside a line
        "eJwDAAAAAA==\r\n",                          // "==" after three characters
        "eJwDAAAAAAE=\r\n=\r\n",                     // a filling "=" on a line of its own
        "eJwDAAAAAAE\x80=\r\n",                      // a byte outside ASCII
    };
    for (const QByteArray& b : bad)
        EXPECT_THROW(XTToUnCompressSoapPacket(b), EPackedFileError) << b.constData();
}

// Sets an environment setting for the life of the object.
class ScopedSetting
{
public:
    ScopedSetting(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedSetting()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// A document of blanks that unpacks to about that many bytes and packs to a
// few hundred bytes per MiB.
QByteArray BlankDocument(qsizetype bytes)
{
    return "<A>" + QByteArray(bytes - 7, ' ') + "</A>";
}

TEST(PackedFormat, UnpackedSizeIsCappedBySetting)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small.xml");
    const QString large = dir.filePath("large.xml");
    WriteAll(small, XTToCompressSoapPacket(BlankDocument(1024 * 1024)));
    WriteAll(large, XTToCompressSoapPacket(BlankDocument(1024 * 1024 + 1)));

    const ScopedSetting limit("OSTRANA_PACKED_LIMIT_MB", "1");
    pugi::xml_document doc;
    EXPECT_TRUE(LoadXMLFile(doc, small));
    try {
        LoadXMLFile(doc, large);
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const EPackedFileError& e) {
        EXPECT_TRUE(e.Message().contains("large.xml")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("1 MiB")) << e.Message().toStdString();
    }
}

// A file far larger than any packed file of the limit is refused before it
// is read whole, whatever it holds.
TEST(PackedFormat, AFileLargerThanThePackedFormOfTheLimitIsRefused)
{
    QTemporaryDir dir;
    const QString large = dir.filePath("large.xml");
    QByteArray lines;
    while (lines.size() <= 2 * 1024 * 1024 + 4096)
        lines += QByteArray(76, 'A') + "\r\n";
    WriteAll(large, lines);
    const ScopedSetting limit("OSTRANA_PACKED_LIMIT_MB", "1");
    pugi::xml_document doc;
    try {
        LoadXMLFile(doc, large);
        ADD_FAILURE() << "read";
    } catch (const EPackedFileError& e) {
        EXPECT_TRUE(e.Message().contains("large.xml")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("packed file is larger than")) << e.Message().toStdString();
    }
}

#ifdef OSTRANA_WATCHES_ALLOCATIONS
namespace {
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void NoteAllocation(const volatile void*, size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void NoteFree(const volatile void*) {}
} // namespace
#endif

// The bound on a file is no cost: a definition of a few KiB is read into
// about its own size, at the largest setting (1 GiB unpacked, a 2 GiB file)
// as at the default, and loads where the memory is tight.
TEST(PackedFormat, ASmallFileIsReadIntoLittleMemoryWhateverTheLimit)
{
#ifdef OSTRANA_WATCHES_ALLOCATIONS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
    ASSERT_TRUE(installed);
    QTemporaryDir dir;
    const QString path = dir.filePath("small.xml");
    {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("ROOT");
        for (int i = 0; i < 100; ++i)
            root.append_child("ITEM").append_attribute("key").set_value(i);
        ASSERT_TRUE(SaveXMLFile(doc, path));
    }
    const ScopedSetting limit("OSTRANA_PACKED_LIMIT_MB", "1024");
    pugi::xml_document doc;
    g_largest = 0;
    g_watching = true;
    const bool loaded = LoadXMLFile(doc, path);
    g_watching = false;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::distance(doc.child("ROOT").begin(), doc.child("ROOT").end()), 100);
    EXPECT_LT(g_largest.load(), size_t(1) << 20) << "bytes set aside at once";
#else
    GTEST_SKIP() << "allocations are watched in the sanitizer build";
#endif
}

TEST(PackedFormat, CapSettingFallsBackToAGenerousDefault)
{
    constexpr qint64 MiB = 1024 * 1024;
    struct Case { const char* setting; qint64 limit; };
    const Case cases[] = {
        {"", 64 * MiB}, {"abc", 64 * MiB}, {"0", 64 * MiB}, {"-3", 64 * MiB},
        {"2", 2 * MiB}, {" 16 ", 16 * MiB}, {"5000", 1024 * MiB},
    };
    for (const Case& c : cases) {
        const ScopedSetting setting("OSTRANA_PACKED_LIMIT_MB", c.setting);
        EXPECT_EQ(PackedFileLimit(), c.limit) << c.setting;
    }
    // A few kilobytes that unpack to 3 MiB, refused past a smaller limit.
    const QByteArray packed = XTToCompressSoapPacket(BlankDocument(3 * MiB));
    EXPECT_LT(packed.size(), 64 * 1024);
    EXPECT_THROW(XTToUnCompressSoapPacket(packed, MiB), EPackedFileError);
    EXPECT_EQ(XTToUnCompressSoapPacket(packed, 3 * MiB).size(), 3 * MiB);
}

TEST(PackedFiles, ReadsAFileMadeOutside)
{
    pugi::xml_document doc;
    ASSERT_TRUE(LoadXMLFile(doc, Fixture("sample.xml")));
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "TEST");
    EXPECT_EQ(XmlText(root.attribute("chs").value()), QStringLiteral("混凝土弹性模量"));
    EXPECT_EQ(XmlText(root.attribute("category").value()), QStringLiteral("抗压"));
    EXPECT_EQ(XmlText(FindNodeByAttr(root, "key", "p01").attribute("chs").value()), QStringLiteral("加荷速度"));
}

TEST(PackedFiles, WrittenFileDecodesOutsideAndKeepsEveryCharacter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("APP");
    root.append_attribute("key").set_value("APP");
    root.append_attribute("chs").set_value("系统配置");
    root.append_attribute("note").set_value("€ and 😀"); // not in GBK: kept as references
    ASSERT_TRUE(SaveXMLFile(doc, path));

    const QString outside = DecodeOutside(path);
    EXPECT_TRUE(outside.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>"))) << outside.toStdString();
    EXPECT_TRUE(outside.contains(QStringLiteral("chs=\"系统配置\""))) << outside.toStdString();

    pugi::xml_document back;
    ASSERT_TRUE(LoadXMLFile(back, path));
    EXPECT_EQ(XmlText(back.document_element().attribute("chs").value()), QStringLiteral("系统配置"));
    EXPECT_EQ(XmlText(back.document_element().attribute("note").value()), QStringLiteral("€ and 😀"));

    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    for (const QByteArray& line : bytes.split('\n'))
        EXPECT_LE(line.size(), 77);
}

// Whatever the document declared (a UTF-8 source, another version of the
// declaration, none), the written file declares the GBK its text is in, and
// its text read as GBK holds the Chinese text.
TEST(PackedFiles, DeclarationNamesTheGbkTheTextIsWrittenIn)
{
    struct Case { const char* source; const char* declared; };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<APP chs=\"系统配置\"/>",
         "<?xml version=\"1.0\" encoding=\"GBK\"?>"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><APP chs=\"系统配置\"/>",
         "<?xml version=\"1.0\" encoding=\"GBK\" standalone=\"yes\"?>"},
        {"<?xml version=\"1.0\"?><APP chs=\"系统配置\"/>", "<?xml version=\"1.0\" encoding=\"GBK\"?>"},
        {"<!-- 说明 --><APP chs=\"系统配置\"/>", "<?xml version=\"1.0\" encoding=\"GBK\"?>"},
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?><APP chs=\"系统配置\"/>",
         "<?xml version=\"1.0\" encoding=\"GBK\"?>"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("declared.xml");
    for (const Case& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.source, pugi::parse_default | pugi::parse_declaration | pugi::parse_comments));
        ASSERT_TRUE(SaveXMLFile(doc, path)) << c.source;
        QStringDecoder gbk("GBK");
        const QString outside = gbk.decode(XTToUnCompressSoapPacket(ReadAll(path)));
        EXPECT_FALSE(gbk.hasError());
        EXPECT_TRUE(outside.startsWith(QString::fromUtf8(c.declared) + "\n")) << c.source << " -> " << outside.toStdString();
        EXPECT_EQ(outside.count(QStringLiteral("<?xml")), 1) << outside.toStdString();
        EXPECT_TRUE(outside.contains(QStringLiteral("<APP chs=\"系统配置\" />"))) << outside.toStdString();

        pugi::xml_document back;
        ASSERT_TRUE(LoadXMLFile(back, path));
        EXPECT_EQ(XmlText(back.document_element().attribute("chs").value()), QStringLiteral("系统配置"));
    }
}

// Files written before declare UTF-8 over GBK text; they read as they always did.
TEST(PackedFiles, FileDeclaringUtf8OverGbkTextReadsAsBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.xml");
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TEST key=\"T1\" chs=\"弹性模量\"/>\r\n");
    QStringEncoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    WriteAll(path, XTToCompressSoapPacket(gbk.encode(text)));
    pugi::xml_document doc;
    ASSERT_TRUE(LoadXMLFile(doc, path));
    EXPECT_EQ(XmlText(doc.document_element().attribute("chs").value()), QStringLiteral("弹性模量"));
}

TEST(PackedFiles, LoadErrors)
{
    QTemporaryDir dir;
    pugi::xml_document doc;
    EXPECT_THROW(LoadXMLFile(doc, dir.filePath("missing.xml")), EFOpenError);

    const QString plain = dir.filePath("plain.xml");
    WriteAll(plain, "<?xml version=\"1.0\"?>\r\n<APP key=\"APP\"/>\r\n");
    EXPECT_THROW(LoadXMLFile(doc, plain), EPackedFileError);

    const QString broken = dir.filePath("broken.xml");
    WriteAll(broken, XTToCompressSoapPacket("<APP key=\"APP\"><unclosed></APP>"));
    EXPECT_THROW(LoadXMLFile(doc, broken), EXmlError);

    const QString badGbk = dir.filePath("badgbk.xml");
    WriteAll(badGbk, XTToCompressSoapPacket("<APP key=\"\x81\"/>"));
    EXPECT_THROW(LoadXMLFile(doc, badGbk), EPackedFileError);
}

// A file that cannot be opened or written is named with the cause in the
// operator's words and the system's own text after it, as a database
// file's failure reads (a folder where a definition was once read as
// "Cannot open file ...: <the system's text>"). A write that fails leaves
// the file as it was: on a full disk it was once replaced by an empty one.
TEST(PackedFiles, AFileThatCannotBeReadOrWrittenIsNamedWithItsCause)
{
    QTemporaryDir dir;
    pugi::xml_document doc;
    doc.append_child("APP").append_attribute("key").set_value("kept");
    const QString folder = dir.filePath("VEK01.xml");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString readOnly = dir.filePath("readonly.xml");
    ASSERT_TRUE(SaveXMLFile(doc, readOnly));
    fakes::ReadOnlyMount mount(readOnly);
    QByteArray keptBytes;
    fakes::FullMedium full(dir.filePath("full"), [&](const QString& folder) {
        ASSERT_TRUE(SaveXMLFile(doc, folder + QStringLiteral("/kept.xml")));
        keptBytes = ReadAll(folder + QStringLiteral("/kept.xml"));
    });

    struct Case
    {
        const char* what;
        QString file;
        bool save;
        const char* cause;
        bool runs;
    };
    const Case cases[] = {
        {"reading a folder", folder, false, "是一个文件夹", true},
        {"reading a missing file", dir.filePath("missing.xml"), false, "文件不存在", true},
        {"writing over a folder", folder, true, "是一个文件夹", true},
        {"writing into a missing folder", dir.filePath("gone/x.xml"), true, "无法写入文件", true},
        {"writing a read-only file", readOnly, true, "文件只读", mount.Mounted()},
        {"writing onto a full disk", dir.filePath("full/x.xml"), true, "磁盘已满", full.Mounted()},
        {"writing over a file on a full disk", dir.filePath("full/kept.xml"), true, "磁盘已满", full.Mounted()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.runs) {
            std::cout << "[ NOTE     ] " << c.what << ": this machine does not let the test mount" << std::endl;
            continue;
        }
        try {
            pugi::xml_document read;
            if (c.save)
                SaveXMLFile(doc, c.file);
            else
                LoadXMLFile(read, c.file);
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            const QString begins = c.file + QStringLiteral(": ") + QString::fromUtf8(c.cause) + QStringLiteral(" (");
            EXPECT_TRUE(e.Message().startsWith(begins) && e.Message().endsWith(u')')) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    pugi::xml_document kept;
    EXPECT_TRUE(LoadXMLFile(kept, readOnly) && kept.child("APP")) << "the read-only file is as it was";
    if (full.Mounted()) {
        EXPECT_TRUE(ReadAll(dir.filePath("full/kept.xml")) == keptBytes) << "a full disk leaves the file as it was";
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("full/x.xml"))) << "and makes no empty file";
    }
}

// A small file of elements nested 200,000 deep: refused as it is read, with
// the file named, before any tree walks it recursively.
TEST(PackedFiles, NestingDeeperThanAnyDefinitionIsRefusedOnReading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.xml");
    for (const int levels : {200000, kXmlNestingLimit}) {
        std::string text = "<TEST key=\"T\">";
        for (int i = 0; i < levels; ++i)
            text += "<ITEM>";
        for (int i = 0; i < levels; ++i)
            text += "</ITEM>";
        text += "</TEST>";
        const QByteArray packed = XTToCompressSoapPacket(QByteArray::fromStdString(text));
        WriteAll(path, packed);
        pugi::xml_document doc;
        try {
            LoadXMLFile(doc, path);
            ADD_FAILURE() << levels << " levels read";
        } catch (const EXmlError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("\"%1\": elements nested deeper than %2 levels (TEST/ITEM/ITEM/ITEM/...); "
                                                  "no definition needs that many")
                                       .arg(path)
                                       .arg(kXmlNestingLimit));
        }
        EXPECT_FALSE(doc.first_child()) << "nothing of the refused document is kept";
    }
    WriteAll(path, XTToCompressSoapPacket("<TEST>" + QByteArray("<ITEM>").repeated(kXmlNestingLimit - 1)
                                          + QByteArray("</ITEM>").repeated(kXmlNestingLimit - 1) + "</TEST>"));
    pugi::xml_document doc;
    EXPECT_TRUE(LoadXMLFile(doc, path)) << "as deep as the limit";
}

// A small file of more sibling items than any definition holds: refused as
// it is read, with the file named, before a tree of them is built; one
// element fewer reads. Writing such a document is refused and leaves the file.
TEST(PackedFiles, MoreElementsThanAnyDefinitionAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.xml");
    const auto wide = [](int items) {
        QByteArray text = "<TEST key=\"T\"><GROUP>";
        for (int i = 0; i < items; ++i)
            text += "<ITEM/>";
        return text + "</GROUP></TEST>";
    };
    // The root and the group count too.
    WriteAll(path, XTToCompressSoapPacket(wide(kXmlElementLimit - 2)));
    pugi::xml_document doc;
    EXPECT_TRUE(LoadXMLFile(doc, path)) << "as many as the limit";
    for (const int items : {kXmlElementLimit - 1, 1000000}) {
        WriteAll(path, XTToCompressSoapPacket(wide(items)));
        pugi::xml_document refused;
        try {
            LoadXMLFile(refused, path);
            ADD_FAILURE() << items << " items read";
        } catch (const EXmlError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("\"%1\": more than %2 elements (TEST/GROUP/...); "
                                                  "no definition needs that many")
                                       .arg(path)
                                       .arg(kXmlElementLimit));
        }
        EXPECT_FALSE(refused.first_child()) << "nothing of the refused document is kept";
    }
    const QString kept = dir.filePath("kept.xml");
    ASSERT_TRUE(SaveXMLFile(doc, kept));
    const QByteArray before = ReadAll(kept);
    doc.document_element().first_child().append_child("ITEM");
    EXPECT_THROW(SaveXMLFile(doc, kept), EFCreateError);
    EXPECT_TRUE(ReadAll(kept) == before);
}

// Writing such a document is refused too, and the file stays as it was
// (a tree 20,000 deep was once written back 250 times its size).
TEST(PackedFiles, NestingDeeperThanAnyDefinitionIsRefusedOnWriting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.xml");
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("TEST");
    ASSERT_TRUE(SaveXMLFile(doc, path));
    const QByteArray before = ReadAll(path);
    for (int i = 0; i < 20000; ++i)
        node = node.append_child("ITEM");
    try {
        SaveXMLFile(doc, path);
        ADD_FAILURE() << "saved";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("%1: 无法写入文件 (elements nested deeper than %2 levels")
                                               .arg(path)
                                               .arg(kXmlNestingLimit)))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(ReadAll(path) == before);
}

TEST(PackedFiles, SaveReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg.xml");
    pugi::xml_document doc;
    doc.append_child("APP").append_attribute("key").set_value("one");
    ASSERT_TRUE(SaveXMLFile(doc, path));
    doc.document_element().attribute("key").set_value("two");
    ASSERT_TRUE(SaveXMLFile(doc, path));
    pugi::xml_document back;
    LoadXMLFile(back, path);
    EXPECT_STREQ(back.document_element().attribute("key").value(), "two");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"cfg.xml"}); // no temporary left

    // A folder that does not exist cannot be written: an error, not a silent success.
    EXPECT_THROW(SaveXMLFile(doc, dir.filePath("no/such/folder/cfg.xml")), EFCreateError);
}

// Packs and saves a document, then reads it back.
pugi::xml_document RoundTrip(const pugi::xml_document& doc, const QString& path)
{
    SaveXMLFile(doc, path);
    pugi::xml_document back;
    LoadXMLFile(back, path);
    return back;
}

TEST(PackedFiles, TextOutsideGbkReadsBackTheSame)
{
    QTemporaryDir dir;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("APP");
    root.append_attribute("note").set_value("€ 😀 试");
    root.append_child("TEXT").text().set("€ 😀 试 <&>");
    root.append_child(pugi::node_cdata).set_value("试验 ]] a<b");
    const pugi::xml_document back = RoundTrip(doc, dir.filePath("t.xml"));
    pugi::xml_node r = back.document_element();
    EXPECT_EQ(XmlText(r.attribute("note").value()), QStringLiteral("€ 😀 试"));
    EXPECT_EQ(XmlText(r.child("TEXT").text().get()), QStringLiteral("€ 😀 试 <&>"));
    EXPECT_EQ(XmlText(r.last_child().value()), QStringLiteral("试验 ]] a<b"));
}

// Where no character reference can stand (CDATA, comments, names,
// processing instructions), a character without a GBK code is refused: the
// file would otherwise read back different or not at all.
TEST(PackedFiles, MarkupOutsideGbkIsRefusedAndTheFileKept)
{
    struct Case { const char* what; void (*build)(pugi::xml_node root); };
    const Case cases[] = {
        {"CDATA", [](pugi::xml_node r) { r.append_child(pugi::node_cdata).set_value("1 €"); }},
        {"comment", [](pugi::xml_node r) { r.append_child(pugi::node_comment).set_value("a 😀"); }},
        {"element name", [](pugi::xml_node r) { r.append_child("N€"); }},
        {"attribute name", [](pugi::xml_node r) { r.append_attribute("a😀").set_value("1"); }},
        {"instruction", [](pugi::xml_node r) { r.append_child(pugi::node_pi).set_value("x €"); }},
        {"invalid UTF-8 in a name", [](pugi::xml_node r) { r.append_child("N\xE4\xB8"); }},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.xml");
    pugi::xml_document good;
    good.append_child("APP").append_attribute("key").set_value("kept");
    ASSERT_TRUE(SaveXMLFile(good, path));
    const QByteArray before = ReadAll(path);
    for (const Case& c : cases) {
        pugi::xml_document doc;
        c.build(doc.append_child("APP"));
        try {
            SaveXMLFile(doc, path);
            ADD_FAILURE() << c.what << ": saved";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(e.Message().contains("GBK")) << e.Message().toStdString();
        }
        EXPECT_TRUE(ReadAll(path) == before) << c.what;
    }
}

// A byte sequence that is not UTF-8 becomes U+FFFD; the markup after it stays.
TEST(PackedFiles, InvalidUtf8NeverSwallowsTheMarkupAfterIt)
{
    const char* const bad[] = {
        "\xE4\xB8",         // a three-byte sequence cut short
        "\x80",             // a lone continuation byte
        "\xF0\x9F\x98",     // a four-byte sequence cut short
        "\xC0\xAF",         // an overlong form
        "\xED\xA0\x80",     // a surrogate
        "\xFF",             // never in UTF-8
    };
    QTemporaryDir dir;
    for (const char* b : bad) {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("APP");
        root.append_attribute("k").set_value(b);
        root.append_attribute("v").set_value("1");
        root.append_child("T").text().set((std::string("a") + b).c_str());
        root.append_child("U").text().set("2");
        const pugi::xml_document back = RoundTrip(doc, dir.filePath("u.xml"));
        pugi::xml_node r = back.document_element();
        EXPECT_STREQ(r.attribute("v").value(), "1") << b;
        EXPECT_TRUE(XmlText(r.attribute("k").value()).startsWith(QChar(0xFFFD))) << b;
        EXPECT_TRUE(XmlText(r.child("T").text().get()).startsWith(QStringLiteral("a\uFFFD"))) << b;
        EXPECT_STREQ(r.child("U").text().get(), "2") << b;
    }
}

TEST(XmlLookups, FindNodeByPathAndAttr)
{
    pugi::xml_document doc;
    doc.load_string("<TEST><UITESTPARAM><X/></UITESTPARAM><uitestparam><GROUP key='g2'/></uitestparam>"
                    "<GROUP key='top'/></TEST>");
    pugi::xml_node root = doc.document_element();
    // Level by level over every match: the first GROUP lies under the second UITESTPARAM.
    EXPECT_STREQ(FindNodeByPath(root, "UITESTPARAM/GROUP").attribute("key").value(), "g2");
    EXPECT_STREQ(FindNodeByPath(root, "group").attribute("key").value(), "top");
    EXPECT_FALSE(FindNodeByPath(root, ""));
    EXPECT_FALSE(FindNodeByPath(root, "UITESTPARAM/NONE"));
    EXPECT_FALSE(FindNodeByPath(pugi::xml_node(), "GROUP"));
    EXPECT_STREQ(FindNodeByAttr(root, "key", "TOP").name(), "GROUP");
    EXPECT_FALSE(FindNodeByAttr(root, "key", "none"));
}

TEST(XmlLookups, GetRootLoadsOnlyTheNamedRoot)
{
    TKeyDisplayValue kdv("kept");
    EXPECT_FALSE(GetRootKDV(Fixture("missing.xml"), "TEST", kdv));
    EXPECT_FALSE(GetRootKDV(Fixture("sample.xml"), "DEVICE", kdv));
    EXPECT_EQ(kdv.GetKey(), "kept");
    ASSERT_TRUE(GetRootKDV(Fixture("sample.xml"), "test", kdv));
    EXPECT_EQ(kdv.GetKey(), "T01");
    EXPECT_EQ(kdv.GetDisplay(), QStringLiteral("混凝土弹性模量"));

    TParamAttrList tree;
    ASSERT_TRUE(GetRootParam(Fixture("sample.xml"), "TEST", tree));
    EXPECT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.GetAttrValue("category"), QStringLiteral("抗压"));
    EXPECT_EQ(tree.FindChild("P01")->GetValue(), "0.5");
    EXPECT_EQ(tree.GetChild(0)->GetAttrValue("unit"), "mm");
}

} // namespace
