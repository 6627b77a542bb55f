// The default installation's modulus test: its definition as the build packs
// it, against the default device VEK01 and the template databases.
#include "LumoFixture.h"

#include "NumberText.h"

#include "files/SysFunction.h"

#include <QSqlDatabase>
#include <QSqlRecord>

using namespace TestMethod;

namespace {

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

QStringList Keys(pugi::xml_node group)
{
    QStringList keys;
    for (pugi::xml_node item : group.children())
        keys << QString::fromUtf8(item.attribute("key").value()).toLower();
    return keys;
}

QStringList Missing(const QStringList& wanted, const QStringList& present)
{
    QStringList missing;
    for (const QString& key : wanted)
        if (!present.contains(key))
            missing << key;
    return missing;
}

} // namespace

TEST(DefaultInstallation, TheTestDefinitionIsPackedAndNamesTheDefaultDevicesChannels)
{
    pugi::xml_document packed;
    ASSERT_TRUE(LoadXMLFile(packed, OSTRANA_PROGRAM_DIR "/test/xml/LUMO01.xml"));
    pugi::xml_node test = packed.document_element();
    EXPECT_STREQ(test.name(), "TEST");
    EXPECT_STREQ(test.attribute("key").value(), "LUMO01");
    EXPECT_STREQ(test.attribute("value").value(), "Lumo.so");

    pugi::xml_document device;
    ASSERT_TRUE(LoadXMLFile(device, OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml"));
    pugi::xml_node root = device.document_element();
    const QString deviceKey = QString::fromUtf8(root.attribute("key").value());
    const auto dotted = [&](const char* part, const char* key) {
        QString found;
        pugi::xml_node item = test.child(part).find_child_by_attribute("key", key);
        const QString value = QString::fromUtf8(item.attribute("value").value());
        if (!value.startsWith(deviceKey + "."))
            return QString();
        pugi::xml_node channel = root.child(part).find_child_by_attribute("key", qPrintable(value.mid(deviceKey.size() + 1)));
        return QString::fromUtf8(channel.attribute("value").value());
    };
    EXPECT_EQ(dotted("EXPORTCHANNEL", "ECSTRENGTH"), "SP01") << "the force channel of the 3000 kN channel";
    EXPECT_EQ(dotted("EXPORTCONTROLCHANNEL", "ECCSTRENGTH"), "SP01") << "and its control channel";
    EXPECT_STREQ(root.child("SAMPLELIST").find_child_by_attribute("key", "SP01").attribute("dataindex").value(), "1");
}

TEST(DefaultInstallation, TheTemplatesHaveAColumnForEveryParameter)
{
    pugi::xml_document plain;
    ASSERT_TRUE(plain.load_file(qPrintable(tmfakes::DefaultDefinitionSource())));
    pugi::xml_node ui = plain.document_element().child("UITESTPARAM");
    const QStringList params = Keys(ui.find_child_by_attribute("key", "PARAM"));
    const QStringList group = Keys(ui.find_child_by_attribute("key", "GROUP"));
    const QStringList infoColumns = {"key", "bm", "sp0", "sp1", "sp2", "ss1", "sd1", "ks1", "xs1", "p04", "p05",
                                     "p06", "p07", "syrq", "syks", "yxlz", "yxqd"};
    for (const char* folder : {"index", "data"}) {
        const QString file = QString(OSTRANA_PROGRAM_DIR "/test/%1/Lumo.mdb").arg(folder);
        const QStringList info = Columns(file, "info");
        EXPECT_EQ(Missing(params + group + infoColumns, info), QStringList()) << folder;
    }
    const QString data = OSTRANA_PROGRAM_DIR "/test/data/Lumo.mdb";
    EXPECT_EQ(Missing(params + QStringList{"key", "bm", "bmxh", "sp0", "sp1", "sp2", "ss1", "sd1", "ks1", "xs1",
                                           "syrq", "yxlz", "yxqd"},
                      Columns(data, "param")),
              QStringList());
    EXPECT_EQ(Missing({"key", "bm", "bmxh", "xh", "size", "count", "data"}, Columns(data, "data")), QStringList());
    EXPECT_EQ(Columns(OSTRANA_PROGRAM_DIR "/test/index/Lumo.mdb", "param"), QStringList()) << "info only";
}

class DefaultTest : public tmfakes::LumoFixture
{
};

TEST_F(DefaultTest, EveryValueTheRunReadsStrictlyIsANumberAndEveryShapeHasItsArea)
{
    Load();
    EXPECT_NO_THROW(test->ReadBreakSettings());
    const TBreakSettings settings = test->ReadBreakSettings();
    EXPECT_FLOAT_EQ(settings.ArmForce, 230000)
        << "230 kN: above the cycles' upper load (225 kN), below the simulator's failure in scripts/run (250 kN)";
    EXPECT_FLOAT_EQ(settings.DecayDrop, 20000);
    EXPECT_FLOAT_EQ(settings.SlopeRatio, 0.3f);
    for (const char* key : {"TP20", "TP21"})
        EXPECT_NO_THROW(StrToFloat(test->TestParamValue(key))) << key;
    EXPECT_FALSE(test->NoControlDevice());
    EXPECT_EQ(test->GetParamValue("KS"), "3");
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
    SetParam("SS", QString::fromUtf8("立方体150"));
    test->UpdateArea();
    EXPECT_EQ(test->GetParamValue("SD"), "11250") << "0.5 MPa/s on 22 500 mm²";
    EXPECT_EQ(test->BuildModulusSteps(), QString());
    EXPECT_EQ(test->Steps().Count(), 9);
}
