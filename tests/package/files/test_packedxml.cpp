#include "model/KeyDisplayValue.h"
#include "model/ParamAttrItem.h"
#include "registry/SysException.h"
#include "files/SysFunction.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

TEST(PackedFormat, RefusesWhatIsNotPacked)
{
    const QByteArray bad[] = {
        "<?xml version=\"1.0\"?><APP key=\"APP\"/>", // plain XML
        "",                                          // nothing
        "eJwDAAAA\r\n",                              // a zlib stream cut short
        "aGVsbG8gd29ybGQ=\r\n",                      // Base64 of text that is not zlib
    };
    for (const QByteArray& b : bad)
        EXPECT_THROW(XTToUnCompressSoapPacket(b), EPackedFileError) << b.constData();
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
