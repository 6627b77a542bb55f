// Elastic-modulus groups run by the main program on a copy of the program
// folder against vek-sim through UDPDLL.so: the main window's tick drives
// the test, the run panel shows the results, and the test's two databases
// hold what was run; a completed group reaches the sample online module.
// Faults of the controller during loading end the run as the stop command does.
#include "tests/support/E2EProgram.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <tuple>

using namespace e2etest;

namespace {

class LumoRun : public E2EProgram
{
protected:
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml", "test/index/Lumo.mdb",
                      "test/data/Lumo.mdb"});
        WriteModulusTest();
    }
    // Short holds (1 s) and a fast rate (10 MPa/s, 225 kN/s over the 150 mm
    // cube) between F0 10 kN and Fa 100 kN; the break is watched from 120 kN.
    void WriteModulusTest()
    {
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/LUMO01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "G001");
        Set(Item(root, "PARAM", "LX"), "1");
        Set(Item(root, "PARAM", "SD"), "10");
        Set(Item(root, "PARAM", "P02"), "10");
        Set(Item(root, "PARAM", "P03"), "100");
        Set(Item(root, "PARAM", "P05"), "0.01");
        Set(Item(root, "PARAM", "P06"), "0.03");
        Set(Item(root, "PARAM", "P08"), "1");
        Set(Item(root, "PARAM", "P09"), "1");
        Set(Item(root, "PROTECT", "P01"), "1000");
        pugi::xml_node tp = root.child("TESTPARAMLIST").first_child();
        // The first step climbs to F0 within a frame or two: the entry force alone starts the loading.
        Set(tp.find_child_by_attribute("key", "TP23"), "0");
        Set(tp.find_child_by_attribute("key", "TP30"), "120");
        Set(tp.find_child_by_attribute("key", "TP34"), "False");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/LUMO01.xml")));
    }
    // The program started; the run panel the test screen shows, made here
    // when the screen does not place one.
    ITest& Start()
    {
        StartProgram();
        ITest* test = sys().Test();
        EXPECT_NE(test, nullptr);
        QWidget* panel = nullptr;
        int panels = 0;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName() == QLatin1String("TfrmUITestParam")) {
                panel = widget;
                ++panels;
            }
        }
        EXPECT_LE(panels, 1) << "a run panel of an earlier case is still there";
        UseRunPanel(panel, QStringLiteral("LUMO01"));
        return *test;
    }
};

} // namespace

// About 50 s: three blocks of a 2-cycle program with 1 s holds at 20 ms ticks.
TEST_F(LumoRun, AGroupOfThreeBlocksRunsToItsBreaksAndIsStoredWithItsResult)
{
    ITest& test = Start();
    ASSERT_NE(results, nullptr);
    // The operator starts the first block; the others start by themselves 1 s after the last.
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_EQ(sys().TestState(), tsBefore);
    ASSERT_TRUE(TickUntil([this] { return !Result(3, 2).isEmpty() && sys().TestState() == tsNone; }, 120000))
        << "state " << int(sys().TestState()) << qPrintable(dialog.calls.join('\n'));
    for (int block = 0; block < 3; ++block) {
        EXPECT_FALSE(Result(block, 1).isEmpty()) << "the block's strength is shown";
        EXPECT_NE(Result(block, 2), "--");
    }
    EXPECT_EQ(Errors(), QStringList());
    // The group number proposed at start-up follows the one in the definition.
    const QString code = U("G002@S150");
    IDB* data = sys().DBData();
    IDB* index = sys().DBIndex();

    // Each block: its param row with the texts shown, its curve peaking near the break.
    QStringList moduli;
    for (int b = 1; b <= 3; ++b) {
        SCOPED_TRACE(b);
        const QVariantList where{QStringLiteral("LUMO01"), code, b};
        EXPECT_EQ(Value("SELECT yxlz FROM param WHERE [key]=? AND bm=? AND bmxh=?", where).toString(), Result(b - 1, 1));
        const QString modulus = Value("SELECT yxqd FROM param WHERE [key]=? AND bm=? AND bmxh=?", where).toString();
        EXPECT_EQ(modulus, Result(b - 1, 2));
        moduli << modulus;
        const int count = Value("SELECT count FROM data WHERE [key]=? AND bm=? AND bmxh=? AND xh=0", where).toInt();
        const QByteArray blob = Value("SELECT data FROM data WHERE [key]=? AND bm=? AND bmxh=? AND xh=0", where).toByteArray();
        EXPECT_GT(count, 100);
        EXPECT_GE(blob.size(), count * 8) << "every sample the count names is in the blob";
        float peak = 0;
        for (int i = 0; i < count; ++i) {
            float load = 0;
            std::memcpy(&load, blob.constData() + i * 8 + 4, 4);
            peak = std::max(peak, load);
        }
        EXPECT_NEAR(peak, 150000, 10000) << "the curve reaches the break";
        EXPECT_NEAR(Result(b - 1, 1).toDouble(), peak / 22500, 0.15) << "strength = peak over the area";
    }
    // The group by R01: all three moduli agree within 15 % of the median: their mean.
    std::vector<double> values;
    for (const QString& m : moduli)
        values.push_back(m.toDouble());
    std::sort(values.begin(), values.end());
    ASSERT_GT(values[0], 0) << qPrintable(moduli.join(','));
    const double mean = (values[0] + values[1] + values[2]) / 3;
    for (IDB* db : {data, index}) {
        EXPECT_EQ(Value("SELECT syks FROM info WHERE [key]=? AND bm=?", {QStringLiteral("LUMO01"), code}, db).toInt(), 3);
        EXPECT_EQ(Value("SELECT yxqd FROM info WHERE [key]=? AND bm=?", {QStringLiteral("LUMO01"), code}, db).toString(),
                  QString::number(mean, 'f', 0));
    }
    EXPECT_EQ(Result(3, 2), QString::number(mean, 'f', 0)) << "the group row";
    EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 3);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM data").toInt(), 3);
}

TEST_F(LumoRun, AControllerThatStopsAnsweringDuringLoadingEndsTheRunAsAStop)
{
    ITest& test = Start();
    dialog.answers = {true}; // keep the block when asked
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; }, 20000));
    QElapsedTimer loading;
    loading.start();
    ASSERT_TRUE(TickUntil([&loading] { return loading.elapsed() > 5500; }, 10000));
    ASSERT_EQ(sys().TestState(), tsTest) << "still loading";

    ASSERT_EQ(::kill(pid_t(sim->ProcessId()), SIGSTOP), 0);
    EXPECT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 15000));
    ASSERT_EQ(::kill(pid_t(sim->ProcessId()), SIGCONT), 0);
    EXPECT_TRUE(dialog.calls.contains(U("ask: 提示|是否保存试验数据?"))) << "over 5 s of loading: the operator decides";
    const QStringList errors = Errors();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const QString& e) { return e.contains(U("与控制器失去联系")); }))
        << qPrintable(dialog.calls.join('\n'));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 1) << "the kept block is stored whole";
    EXPECT_EQ(Value("SELECT COUNT(*) FROM data").toInt(), 1);

    // The stop sent while the controller was silent reaches it once it answers again.
    IController* controller = sys().DeviceManager()->GetDevice(0)->GetController();
    EXPECT_TRUE(TickUntil([controller] { return controller->GetDeviceState() == dsNone; }, 5000))
        << "the machine stands";
}

TEST_F(LumoRun, AControllerKilledDuringLoadingEndsTheRunWithNothingHalfWritten)
{
    ITest& test = Start();
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; }, 20000));
    TickUntil([] { return false; }, 1000); // a second of loading
    ASSERT_EQ(sys().TestState(), tsTest);
    ASSERT_EQ(::kill(pid_t(sim->ProcessId()), SIGKILL), 0);
    EXPECT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 15000));
    // No sample was taken while the link was silent: a second of loading is
    // not kept, as a block stopped that early is not.
    EXPECT_FALSE(dialog.calls.contains(U("ask: 提示|是否保存试验数据?")));
    const QStringList errors = Errors();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const QString& e) { return e.contains(U("与控制器失去联系")); }))
        << qPrintable(dialog.calls.join('\n'));
    for (const char* table : {"info", "param", "data"})
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)).toInt(), 0) << table;
    EXPECT_EQ(Value("PRAGMA integrity_check").toString(), "ok");
}


// About 15 s: one block whose group is uploaded to the sample online module.
TEST_F(LumoRun, ACompletedGroupReachesTheOnlineModuleWithItsCurve)
{
    ASSERT_NO_FATAL_FAILURE(CopyProgramFiles({"online/Sample.so", "online/Sample.xml"}));
    pugi::xml_document definition;
    ASSERT_TRUE(LoadXMLFile(definition, Path("test/xml/LUMO01.xml")));
    pugi::xml_node root = definition.document_element();
    Set(Item(root, "PARAM", "KS"), "1");
    pugi::xml_node online = root.child("ONLINE");
    Set(online, "Sample");
    online.attribute("uploadexists").set_value("1");
    for (const auto& [key, type, value] : {std::tuple{"code", "PARAM", "bm"}, std::tuple{"block", "PARAM", "bmxh"},
                                           std::tuple{"load", "PARAM", "yxlz"}, std::tuple{"curve_load", "CHANNEL", "LOAD"},
                                           std::tuple{"force", "CHANNEL", "LOAD"}}) {
        pugi::xml_node item = online.append_child("ITEM");
        item.append_attribute("key").set_value(key);
        item.append_attribute("value").set_value(value);
        item.append_attribute("type").set_value(type);
    }
    ASSERT_TRUE(SaveXMLFile(definition, Path("test/xml/LUMO01.xml")));

    ITest& test = Start();
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([this] { return !Result(1, 2).isEmpty() && sys().TestState() == tsNone; }, 60000))
        << "state " << int(sys().TestState()) << qPrintable(dialog.calls.join('\n'));
    EXPECT_EQ(Errors(), QStringList());

    QFile log(Path("online/Sample.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QList<QStringList> uploads;
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.startsWith("UpLoadParam\t"))
            uploads << QString::fromUtf8(line).split(QLatin1Char('\t'));
    ASSERT_GE(uploads.size(), 4) << "init, on-time, block and group";
    EXPECT_EQ(uploads.first().mid(0, 4), QStringList({"UpLoadParam", "0", "1", "accepted"}));
    EXPECT_TRUE(std::any_of(uploads.begin(), uploads.end(), [](const QStringList& u) { return u.value(1) == "1"; }))
        << "the force on the ticks";
    // The ticks send their on-time records around the group's.
    QStringList block;
    QStringList group;
    for (const QStringList& u : uploads) {
        if (u.value(1) == "2")
            block = u;
        if (u.value(1) == "3")
            group = u;
    }
    EXPECT_EQ(block.mid(0, 4), QStringList({"UpLoadParam", "2", "1", "accepted"}));
    EXPECT_EQ(block.value(4), U("G002@S150"));
    EXPECT_EQ(block.value(5), "1");
    EXPECT_EQ(block.value(7), Result(0, 1)) << "the block's strength as stored";
    const QStringList loads = block.value(10).split(QLatin1Char(','));
    const int count = Value("SELECT count FROM data WHERE bmxh=1").toInt();
    EXPECT_EQ(loads.size(), count) << "every stored sample of the curve";
    double peak = 0;
    for (const QString& load : loads)
        peak = std::max(peak, load.toDouble());
    EXPECT_NEAR(peak, 150000, 10000);
    EXPECT_EQ(group.mid(0, 5), QStringList({"UpLoadParam", "3", "1", "accepted", U("G002@S150")}));
}
