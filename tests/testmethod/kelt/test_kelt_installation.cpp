// The default installation's strength test: its definition as the build
// packs it, in its own category, and the plug-in's template databases.
#include "KeltFixture.h"

#include "files/PackedXml.h"

#include <QSqlDatabase>
#include <QSqlRecord>

namespace {

// Lists the table's column names in lower case from a SQLite file opened read-only under its own
// connection name. The handle lives in the inner block so that it is gone before removeDatabase
// drops the connection, which Qt requires. A table the file lacks gives an empty record and so an
// empty list, which the last check of the templates test relies on.
QStringList Columns(const QString& file, const QString& table)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kelt-template-columns");
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        EXPECT_TRUE(db.open()) << qPrintable(file);
        const QSqlRecord record = db.record(table);
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i).toLower();
    }
    QSqlDatabase::removeDatabase("kelt-template-columns");
    return names;
}

// The lower-cased "key" attribute of each child of the group, in document order; a null group has
// no children and gives an empty list.
QStringList Keys(pugi::xml_node group)
{
    QStringList keys;
    for (pugi::xml_node item : group.children())
        keys << QString::fromUtf8(item.attribute("key").value()).toLower();
    return keys;
}

// The wanted keys absent from present, in wanted's order; an empty result means every key is
// there, and a failing check prints just the missing ones.
QStringList Missing(const QStringList& wanted, const QStringList& present)
{
    QStringList missing;
    for (const QString& key : wanted)
        if (!present.contains(key))
            missing << key;
    return missing;
}

} // namespace

// Reads the definition the build installed in the program folder through LoadXMLFile, the packed
// form, rather than the plain source the fixture edits.
TEST(KeltInstallation, TheStrengthDefinitionIsPackedInItsOwnCategory)
{
    pugi::xml_document packed;
    ASSERT_TRUE(LoadXMLFile(packed, OSTRANA_PROGRAM_DIR "/test/xml/KELT01.xml"));
    pugi::xml_node test = packed.document_element();
    EXPECT_STREQ(test.attribute("key").value(), "KELT01");
    EXPECT_STREQ(test.attribute("value").value(), "Kelt.so");
    EXPECT_STREQ(test.attribute("category").value(), "TC01") << "the modulus test stands in TC00";
    pugi::xml_node params = test.child("UITESTPARAM").find_child_by_attribute("key", "PARAM");
    for (const char* key : {"P00", "P02", "P03", "P04", "P05", "P06", "P07"})
        EXPECT_FALSE(params.find_child_by_attribute("key", key)) << key << " belongs to the modulus";
    EXPECT_TRUE(params.find_child_by_attribute("key", "MB"));
    EXPECT_TRUE(params.find_child_by_attribute("key", "BC"));
}

// Parameter and group keys come from the plain source, so a parameter added to the definition
// fails here until both template databases gain its column.
TEST(KeltInstallation, TheTemplatesHaveAColumnForEveryParameterAndNoProgramValues)
{
    pugi::xml_document plain;
    ASSERT_TRUE(plain.load_file(qPrintable(tmfakes::KeltDefinitionSource())));
    pugi::xml_node ui = plain.document_element().child("UITESTPARAM");
    const QStringList params = Keys(ui.find_child_by_attribute("key", "PARAM"));
    const QStringList group = Keys(ui.find_child_by_attribute("key", "GROUP"));
    const QStringList infoColumns = {"key", "bm", "sp0", "sp1", "sp2", "ss1", "sd1", "ks1", "xs1",
                                     "syrq", "syks", "yxlz", "yxqd"};
    for (const char* folder : {"index", "data"}) {
        const QStringList info = Columns(QString(OSTRANA_PROGRAM_DIR "/test/%1/Kelt.mdb").arg(folder), "info");
        EXPECT_EQ(Missing(params + group + infoColumns, info), QStringList()) << folder;
        EXPECT_FALSE(info.contains("p04")) << folder;
    }
    const QString data = OSTRANA_PROGRAM_DIR "/test/data/Kelt.mdb";
    // The data database also keeps a per-block param table, which adds the block number "bmxh",
    // and a data table holding each block's curve with its sample count.
    EXPECT_EQ(Missing(params + QStringList{"key", "bm", "bmxh", "sp0", "sp1", "sp2", "ss1", "sd1", "ks1", "xs1",
                                           "syrq", "yxlz", "yxqd"},
                      Columns(data, "param")),
              QStringList());
    EXPECT_EQ(Missing({"key", "bm", "bmxh", "xh", "size", "count", "data"}, Columns(data, "data")), QStringList());
    // The index database has no param table, so Columns finds no record and returns an empty list.
    EXPECT_EQ(Columns(OSTRANA_PROGRAM_DIR "/test/index/Kelt.mdb", "param"), QStringList()) << "info only";
}

class KeltDefault : public tmfakes::KeltFixture
{
};

// SD is read only after UpdateArea, so it is the rate worked out from the current area.
TEST_F(KeltDefault, EveryValueTheRunReadsStrictlyIsANumber)
{
    Load();
    EXPECT_NO_THROW(test->ReadBreakSettings());
    EXPECT_FLOAT_EQ(test->ReadBreakSettings().ArmForce, 50000) << "50 kN";
    EXPECT_FALSE(test->NoControlDevice());
    EXPECT_EQ(test->GetParamValue("KS"), "3");
    test->UpdateArea();
    EXPECT_EQ(test->GetParamValue("SD"), "11250") << "0.5 MPa/s on 22 500 mm²";
    EXPECT_EQ(test->ParamItem("MB")->GetValue(), "") << "no target: loaded until the break";
    EXPECT_EQ(test->ParamItem("BC")->GetValue(), "");
}
