// Both tests of the default installation, the modulus test LUMO01 and the
// strength test KELT01: their definitions as the build packs them, against
// the default device VEK01, each plug-in's template databases, and the
// values their runs read.
#include "tests/testmethod/LumoFixture.h"
#include "tests/testmethod/kelt/KeltFixture.h"

#include "plugins/testmethod/common/definition/NumberText.h"

#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"

#include <QSqlDatabase>
#include <QSqlRecord>

using namespace TestMethod;

namespace {

// The SQLite file is opened read-only under a fixed connection name. The inner block destroys the
// QSqlDatabase handle before removeDatabase, which Qt requires of a connection being removed. A
// missing table gives an empty record and so an empty list, which the index check relies on. Names
// are lowercased so they can be compared with the lowercased keys.
QStringList Columns(const QString& file, const QString& table)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "template-columns");
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        EXPECT_TRUE(db.open()) << qPrintable(file);
        const QSqlRecord record = db.record(table);
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i).toLower();
    }
    QSqlDatabase::removeDatabase("template-columns");
    return names;
}

// This collects the key attribute of every child of the group, lowercased to match the column
// names returned by Columns.
QStringList Keys(pugi::xml_node group)
{
    QStringList keys;
    for (pugi::xml_node item : group.children())
        keys << QString::fromUtf8(item.attribute("key").value()).toLower();
    return keys;
}

// Wanted keys absent from present are returned in their order. An empty list means all are there,
// so a failed comparison prints exactly the missing ones.
QStringList Missing(const QStringList& wanted, const QStringList& present)
{
    QStringList missing;
    for (const QString& key : wanted)
        if (!present.contains(key))
            missing << key;
    return missing;
}

// One default test as the installation holds it.
struct InstalledTest
{
    const char* key;      // the definition's key and file name in test/xml
    const char* plugin;   // the plug-in's type key
    const char* category; // the modulus test stands in TC00, the strength test in TC01
    const char* database; // the template databases test/index/<database>.mdb, test/data/<database>.mdb
    QString (*source)();  // the plain definition in the repository
    QStringList infoColumns;  // beside the parameters, columns every "info" table has
    QStringList notInInfo;    // columns no "info" table has
    QStringList notInParams;  // keys the PARAM group lacks
    QStringList inParams;     // keys the PARAM group has
};

// LUMO01's info tables also carry p04 to p07. KELT01's must not have p04, and its PARAM group must
// drop P00 and P02 to P07 but keep MB and BC.
const InstalledTest kInstalledTests[] = {
    {"LUMO01", "Lumo.so", "TC00", "Lumo", tmfakes::DefaultDefinitionSource,
     {"key", "bm", "sp0", "sp1", "sp2", "ss1", "sd1", "ks1", "xs1", "p04", "p05", "p06", "p07", "syrq", "syks",
      "yxlz", "yxqd"},
     {}, {}, {}},
    {"KELT01", "Kelt.so", "TC01", "Kelt", tmfakes::KeltDefinitionSource,
     {"key", "bm", "sp0", "sp1", "sp2", "ss1", "sd1", "ks1", "xs1", "syrq", "syks", "yxlz", "yxqd"},
     {"p04"}, {"P00", "P02", "P03", "P04", "P05", "P06", "P07"}, {"MB", "BC"}},
};

// With this, gtest prints a failing parameter as its key rather than as raw bytes.
void PrintTo(const InstalledTest& installed, std::ostream* out)
{
    *out << installed.key;
}

class DefaultInstallation : public ::testing::TestWithParam<InstalledTest>
{
};

// The name generator makes the instances end in /LUMO01 and /KELT01.
INSTANTIATE_TEST_SUITE_P(BothTests, DefaultInstallation, ::testing::ValuesIn(kInstalledTests),
                         [](const ::testing::TestParamInfo<InstalledTest>& info) { return std::string(info.param.key); });

} // namespace

TEST_P(DefaultInstallation, TheDefinitionIsPackedInItsCategoryAndNamesTheDefaultDevicesChannels)
{
    const InstalledTest& installed = GetParam();
    pugi::xml_document packed;
    // The packed definition lies under the program folder as test/xml/<key>.xml. Its root must
    // name the key, the plug-in and the category.
    ASSERT_TRUE(LoadXMLFile(packed, QString(OSTRANA_PROGRAM_DIR "/test/xml/%1.xml").arg(installed.key)));
    pugi::xml_node test = packed.document_element();
    EXPECT_STREQ(test.name(), "TEST");
    EXPECT_STREQ(test.attribute("key").value(), installed.key);
    EXPECT_STREQ(test.attribute("value").value(), installed.plugin);
    EXPECT_STREQ(test.attribute("category").value(), installed.category);
    pugi::xml_node params = test.child("UITESTPARAM").find_child_by_attribute("key", "PARAM");
    for (const QString& key : installed.notInParams)
        EXPECT_FALSE(params.find_child_by_attribute("key", qPrintable(key))) << qPrintable(key) << " belongs to the modulus";
    for (const QString& key : installed.inParams)
        EXPECT_TRUE(params.find_child_by_attribute("key", qPrintable(key))) << qPrintable(key);

    pugi::xml_document device;
    ASSERT_TRUE(LoadXMLFile(device, OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml"));
    pugi::xml_node root = device.document_element();
    const QString deviceKey = QString::fromUtf8(root.attribute("key").value());
    // An item's value of the form "<device key>.<channel key>" is resolved against the same part
    // of the device XML to that channel's value. A value without the device key and a dot gives an
    // empty string.
    const auto dotted = [&](const char* part, const char* key) {
        pugi::xml_node item = test.child(part).find_child_by_attribute("key", key);
        const QString value = QString::fromUtf8(item.attribute("value").value());
        if (!value.startsWith(deviceKey + "."))
            return QString();
        pugi::xml_node channel = root.child(part).find_child_by_attribute("key", qPrintable(value.mid(deviceKey.size() + 1)));
        return QString::fromUtf8(channel.attribute("value").value());
    };
    EXPECT_EQ(dotted("EXPORTCHANNEL", "ECSTRENGTH"), "SP01") << "the force channel of the 3000 kN channel";
    EXPECT_EQ(dotted("EXPORTCONTROLCHANNEL", "ECCSTRENGTH"), "SP01") << "and its control channel";
    // In the device's sample list, SP01 must have the data index 1.
    EXPECT_STREQ(root.child("SAMPLELIST").find_child_by_attribute("key", "SP01").attribute("dataindex").value(), "1");
}

TEST_P(DefaultInstallation, TheTemplatesHaveAColumnForEveryParameterAndNoProgramValues)
{
    const InstalledTest& installed = GetParam();
    pugi::xml_document plain;
    // This reads the plain definition from the repository rather than the packed one, and takes
    // the keys of its PARAM and GROUP groups.
    ASSERT_TRUE(plain.load_file(qPrintable(installed.source())));
    pugi::xml_node ui = plain.document_element().child("UITESTPARAM");
    const QStringList params = Keys(ui.find_child_by_attribute("key", "PARAM"));
    const QStringList group = Keys(ui.find_child_by_attribute("key", "GROUP"));
    // The %1 is left open and later filled with index or data to name the two databases.
    const QString file = QString(OSTRANA_PROGRAM_DIR "/test/%1/") + installed.database + ".mdb";
    for (const char* folder : {"index", "data"}) {
        const QStringList info = Columns(file.arg(folder), "info");
        EXPECT_EQ(Missing(params + group + installed.infoColumns, info), QStringList()) << folder;
        for (const QString& column : installed.notInInfo)
            EXPECT_FALSE(info.contains(column)) << folder << " " << qPrintable(column);
    }
    const QString data = file.arg("data");
    // The data database's param table needs every parameter plus the listed bookkeeping columns,
    // and its data table needs the curve columns.
    EXPECT_EQ(Missing(params + QStringList{"key", "bm", "bmxh", "sp0", "sp1", "sp2", "ss1", "sd1", "ks1", "xs1",
                                           "syrq", "yxlz", "yxqd"},
                      Columns(data, "param")),
              QStringList());
    EXPECT_EQ(Missing({"key", "bm", "bmxh", "xh", "size", "count", "data"}, Columns(data, "data")), QStringList());
    // The index database has no param table, so Columns returns an empty list for it.
    EXPECT_EQ(Columns(file.arg("index"), "param"), QStringList()) << "info only";
}

// The values a run of each default test reads strictly, loaded through each
// plug-in's own fixture.
template <class Fixture>
class DefaultRun : public Fixture
{
protected:
    // The force at which the break detectors arm, N.
    static float ArmForce();
};

// Each fixture gets its own expected arm force, so the typed test can compare it.
template <>
float DefaultRun<tmfakes::LumoFixture>::ArmForce()
{
    return 230000; // 230 kN: above the cycles' upper load (225 kN), below the simulator's failure in scripts/run (250 kN)
}

template <>
float DefaultRun<tmfakes::KeltFixture>::ArmForce()
{
    return 50000; // 50 kN
}

using DefaultFixtures = ::testing::Types<tmfakes::LumoFixture, tmfakes::KeltFixture>;
TYPED_TEST_SUITE(DefaultRun, DefaultFixtures);

// This runs once for each fixture. 0.5 MPa/s on a 22500 mm² face gives 0.5 × 22500 = 11250 N/s. SD
// is read after UpdateArea, which sets the area it is based on.
TYPED_TEST(DefaultRun, EveryValueTheRunReadsStrictlyIsANumber)
{
    auto& test = this->Load();
    EXPECT_NO_THROW(test.ReadBreakSettings());
    EXPECT_FLOAT_EQ(test.ReadBreakSettings().ArmForce, this->ArmForce());
    EXPECT_FALSE(test.NoControlDevice());
    EXPECT_EQ(test.GetParamValue("KS"), "3");
    test.UpdateArea();
    EXPECT_EQ(test.GetParamValue("SD"), "11250") << "0.5 MPa/s on 22 500 mm²";
}

class LumoDefault : public tmfakes::LumoFixture
{
};

TEST_F(LumoDefault, TheModulusReadsItsDetectorsStepsAndEveryShapesArea)
{
    Load();
    const TBreakSettings settings = test->ReadBreakSettings();
    EXPECT_FLOAT_EQ(settings.DecayDrop, 20000);
    EXPECT_FLOAT_EQ(settings.SlopeRatio, 0.3f);
    // StrToFloat is expected not to throw on these, so both values must parse as numbers.
    for (const char* key : {"TP20", "TP21"})
        EXPECT_NO_THROW(StrToFloat(test->TestParamValue(key))) << key;
    EXPECT_EQ(test->ParamGroup("RESULT")->GetValue(), "R01");

    struct Shape
    {
        const char* value;
        float area;
    } shapes[] = {{"立方体150", 22500}, {"立方体100", 10000}, {"圆柱体", 17671.458f}};
    for (const Shape& shape : shapes) {
        SetParam("SS", QString::fromUtf8(shape.value));
        test->UpdateArea();
        EXPECT_NEAR(test->Area(), shape.area, 0.01) << shape.value;
    }
    // The shape is set back to the 150 cube so that SD and the steps are checked on the default
    // area.
    SetParam("SS", QString::fromUtf8("立方体150"));
    test->UpdateArea();
    EXPECT_EQ(test->GetParamValue("SD"), "11250") << "0.5 MPa/s on 22 500 mm²";
    // An empty string from BuildModulusSteps goes with a build of nine steps.
    EXPECT_EQ(test->BuildModulusSteps(), QString());
    EXPECT_EQ(test->Steps().Count(), 9);
}

class KeltDefault : public tmfakes::KeltFixture
{
};

TEST_F(KeltDefault, TheStrengthIsLoadedUntilTheBreakWithoutTargetOrHold)
{
    Load();
    // Both MB and BC are expected to be empty.
    EXPECT_EQ(test->ParamItem("MB")->GetValue(), "") << "no target: loaded until the break";
    EXPECT_EQ(test->ParamItem("BC")->GetValue(), "");
}
