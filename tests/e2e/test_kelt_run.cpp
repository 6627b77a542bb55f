// Both test methods in one run of the main program, on a copy of the program
// folder against vek-sim through UDPDLL.so: the strength test chosen from its
// category runs a group of three blocks to their breaks, stored with its group
// result by its rule and printed to PDF; then the modulus test is chosen and
// runs its group, printed likewise.
#include "ShellFixture.h"

#include "VekSimProcess.h"

#include "app/MainActions.h"
#include "app/MainRibbon.h"
#include "channels/ExportChannelTime.h"
#include "files/PackedXml.h"
#include "report/TfrmPrintSettings.h"
#include "startup/QueryManagers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTableWidget>
#include <QThread>

#include <algorithm>
#include <cstring>

using namespace shelltest;

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

pugi::xml_node Item(pugi::xml_node root, const char* group, const char* key)
{
    return root.child("UITESTPARAM").find_child_by_attribute("key", group).find_child_by_attribute("key", key);
}

void Set(pugi::xml_node node, const char* value)
{
    node.attribute("value").set_value(value);
}

// The system's clock channel "APP.TIME" for a program whose display manager
// does not publish it.
class AppTime : public virtual IExportChannelQuery
{
public:
    AppTime()
    {
        channel.SetKey(QStringLiteral("APP.TIME"));
        reg = RegQuery(sys().ChannelManager(), channel.GetKey(), static_cast<IExportChannelQuery*>(this));
    }
    IKeyDisplayValue* GetKDV(const QString&) override { return &channel; }
    IExportChannel* GetChannel(const QString&) override { return &channel; }
    IKeyDisplayValue* GetOwner() override { return nullptr; }

    TExportChannelTime channel;
    TRegistration reg;
};

// One stored block as the data database holds it.
struct StoredBlock
{
    QString Text1;
    QString Text2;
    float Peak = 0; // N, over the samples the count names
    int Count = 0;
};

class BothTests : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QDir root(Path(QString()));
        ASSERT_TRUE(root.mkpath("test/index"));
        ASSERT_TRUE(root.mkpath("test/data"));
        ASSERT_TRUE(root.mkpath("test/prt"));
        for (const char* name : {"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/Kelt.so", "test/xml/LUMO01.xml",
                                 "test/xml/KELT01.xml", "test/prt/LUMO01.fr3", "test/prt/KELT01.fr3",
                                 "test/index/Lumo.mdb", "test/data/Lumo.mdb",
                                 "test/index/Kelt.mdb", "test/data/Kelt.mdb"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/") + QString::fromLatin1(name),
                                    Path(QString::fromLatin1(name))))
                << name;
        // The specimen breaks at 150 kN; the machine answers every 20 ms.
        sim = std::make_unique<VekSimProcess>(QStringLiteral(VEK_SIM_PATH),
                                              QStringList{"--udp", "127.0.0.1:0", "--rate-ms", "20",
                                                          "--failure-load", "150000", "--fall-time", "0.1"});
        ASSERT_GT(sim->UdpPort(), 0) << sim->Where().toStdString();
        pugi::xml_document device;
        ASSERT_TRUE(LoadXMLFile(device, QStringLiteral(OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml")));
        pugi::xml_node settings = device.document_element().child("DEVICESETTINGS");
        settings.attribute("port").set_value(sim->UdpPort());
        Set(settings.find_child_by_attribute("key", "DS15"), "6000");
        ASSERT_TRUE(SaveXMLFile(device, Path("device/xml/VEK01.xml")));
        WriteStrengthTest();
        WriteModulusTest();
        AutoLogin();
    }
    void TearDown() override
    {
        ClosePanel();
        ShellTest::TearDown();
        appTime.reset();
        sim.reset();
    }
    // 5 MPa/s (112.5 kN/s over the 150 mm cube) to the break; the next block 1 s after the last.
    void WriteStrengthTest()
    {
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/KELT01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "K001");
        Set(Item(root, "PARAM", "LX"), "1");
        Set(Item(root, "PARAM", "SD"), "5");
        Set(Item(root, "PROTECT", "P01"), "1000");
        pugi::xml_node tp = root.child("TESTPARAMLIST").first_child();
        Set(tp.find_child_by_attribute("key", "TP23"), "0");
        Set(tp.find_child_by_attribute("key", "TP34"), "False");
        Set(tp.find_child_by_attribute("key", "TP10"), "True");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/KELT01.xml")));
    }
    // Short holds (1 s) and a fast rate between F0 10 kN and Fa 100 kN, as the modulus run test has them.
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
        Set(tp.find_child_by_attribute("key", "TP23"), "0");
        Set(tp.find_child_by_attribute("key", "TP30"), "120");
        Set(tp.find_child_by_attribute("key", "TP34"), "False");
        Set(tp.find_child_by_attribute("key", "TP10"), "True");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/LUMO01.xml")));
    }
    void Start()
    {
        Window().FormCreate();
        EXPECT_EQ(dialog.calls, QStringList());
        if (sys().ChannelManager()->IndexOf(QStringLiteral("APP.TIME")) < 0)
            appTime = std::make_unique<AppTime>();
    }
    // The test chosen from its category's menu, as the operator chooses it;
    // the result grid of the run panel its screen shows (or one made here).
    ITest* Choose(int category, const QString& key)
    {
        ClosePanel();
        QAction* chosen = nullptr;
        for (QAction* item : Window().Ribbon().CategoryMenu(category)->actions())
            if (TMainActions::Hint(item) == key)
                chosen = item;
        EXPECT_NE(chosen, nullptr) << key.toStdString() << " in menu " << category;
        if (!chosen)
            return nullptr;
        chosen->trigger();
        ITest* test = sys().Test();
        if (!test || test->GetKey() != key)
            return nullptr;
        QWidget* panel = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String("TfrmUITestParam") && widget->isVisible())
                panel = widget;
        if (!panel) {
            IUIManager* manager = sys().UIManager();
            const int index = manager->IndexOf(key + QStringLiteral(".KDVUITESTPARAM"));
            ownPanel = index < 0 ? nullptr : manager->GetItem(index);
            panel = ownPanel ? ownPanel->GetControl() : nullptr;
        }
        results = panel ? panel->findChild<QTableWidget*>("gtv1") : nullptr;
        return test;
    }
    void ClosePanel()
    {
        if (ownPanel)
            ownPanel->CloseUI();
        ownPanel = nullptr;
        results = nullptr;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Ticks of the main window every 20 ms until the condition holds; false after the limit.
    bool TickUntil(const std::function<bool()>& done, int limitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limitMs)
                return false;
            Window().tmr1Timer();
            QThread::msleep(20);
        }
        return true;
    }
    // The operator starts the first block; the others start by themselves.
    void RunGroup(ITest& test)
    {
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
        ASSERT_EQ(sys().TestState(), tsBefore);
        ASSERT_TRUE(TickUntil([this] { return !Result(3, 2).isEmpty() && sys().TestState() == tsNone; }, 240000))
            << "state " << int(sys().TestState()) << qPrintable(dialog.calls.join('\n'));
        EXPECT_EQ(Errors(), QStringList());
    }
    QVariant Value(const QString& sql, const QVariantList& values = {}, IDB* db = nullptr)
    {
        QVariant v;
        EXPECT_TRUE((db ? db : sys().DBData())->GetValue(sql, v, values)) << sql.toStdString();
        return v;
    }
    StoredBlock Block(const QString& key, const QString& code, int b)
    {
        const QVariantList where{key, code, b};
        StoredBlock block;
        block.Text1 = Value("SELECT yxlz FROM param WHERE [key]=? AND bm=? AND bmxh=?", where).toString();
        block.Text2 = Value("SELECT yxqd FROM param WHERE [key]=? AND bm=? AND bmxh=?", where).toString();
        block.Count = Value("SELECT count FROM data WHERE [key]=? AND bm=? AND bmxh=? AND xh=0", where).toInt();
        const QByteArray blob = Value("SELECT data FROM data WHERE [key]=? AND bm=? AND bmxh=? AND xh=0", where).toByteArray();
        EXPECT_GE(blob.size(), block.Count * 8) << "every sample the count names is in the blob";
        for (int i = 0; i < block.Count && (i + 1) * 8 <= blob.size(); ++i) {
            float load = 0;
            std::memcpy(&load, blob.constData() + i * 8 + 4, 4);
            block.Peak = std::max(block.Peak, load);
        }
        return block;
    }
    QString Result(int row, int column) { return results ? results->item(row, column)->text() : QString(); }
    QStringList Errors()
    {
        QStringList found;
        for (const QString& call : dialog.calls)
            if (call.startsWith(QLatin1String("error: ")))
                found << call;
        return found;
    }
    // The test's print command: the preview closed at once, then the report
    // exported to a PDF file; its first bytes and size.
    QByteArray PrintToPdf(ITest& test, const QString& name)
    {
        TfrmPrintSettings& print = Window().PrintSettings();
        int previews = 0;
        print.SetModalRunner([&previews](QDialog&) {
            ++previews;
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(test.PrintReport()) << qPrintable(dialog.calls.join('\n'));
        EXPECT_EQ(previews, 1) << "the default tests print with a preview";
        print.SetModalRunner([](QDialog&) { return int(QDialog::Rejected); });
        const QString pdf = Path(name);
        print.ExportPdf(pdf);
        QFile file(pdf);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_GT(file.size(), 10000) << "pages with the block curves";
        return file.read(5);
    }
    // R01 over three values that agree within 15 % of their median: their mean.
    static double Mean(const QStringList& texts)
    {
        double sum = 0;
        for (const QString& t : texts)
            sum += t.toDouble();
        return sum / double(texts.size());
    }

    std::unique_ptr<VekSimProcess> sim;
    std::unique_ptr<AppTime> appTime;
    IUI* ownPanel = nullptr;
    QTableWidget* results = nullptr;
};

} // namespace

// About a minute: three strength blocks of a few seconds, then three modulus blocks with 1 s holds.
TEST_F(BothTests, AStrengthGroupThenAModulusGroupRunToTheirBreaksAndAreStoredWithTheirResults)
{
    Start();
    ITest* strength = Choose(1, QStringLiteral("KELT01"));
    ASSERT_NE(strength, nullptr) << "the strength test stands in the second category";
    RunGroup(*strength);
    const QString code = U("K002@S150"); // the group number proposed after the one in the definition
    QStringList strengths;
    for (int b = 1; b <= 3; ++b) {
        SCOPED_TRACE(b);
        const StoredBlock block = Block(QStringLiteral("KELT01"), code, b);
        EXPECT_EQ(block.Text1, Result(b - 1, 1)) << "the force shown is stored";
        EXPECT_EQ(block.Text2, Result(b - 1, 2));
        EXPECT_GT(block.Count, 20);
        EXPECT_NEAR(block.Peak, 150000, 10000) << "the curve reaches the break";
        EXPECT_NEAR(block.Text1.toDouble(), block.Peak / 1000, 0.01) << "the failure force in kN";
        EXPECT_NEAR(block.Text2.toDouble(), block.Peak / 22500, 0.05) << "strength = peak over the area, MPa";
        strengths << block.Text2;
    }
    const QString group = QString::number(Mean(strengths), 'f', 1);
    for (IDB* db : {sys().DBData(), sys().DBIndex()}) {
        EXPECT_EQ(Value("SELECT syks FROM info WHERE [key]=? AND bm=?", {QStringLiteral("KELT01"), code}, db).toInt(), 3);
        EXPECT_EQ(Value("SELECT yxqd FROM info WHERE [key]=? AND bm=?", {QStringLiteral("KELT01"), code}, db).toString(),
                  group)
            << "R01: the three agree, their mean";
    }
    EXPECT_EQ(Result(3, 2), group) << "the group row";
    EXPECT_EQ(PrintToPdf(*strength, QStringLiteral("KELT01.pdf")), "%PDF-");

    // The broken specimen unloads while the operator turns to the other test.
    TickUntil([] { return false; }, 1500);
    ITest* modulus = Choose(0, QStringLiteral("LUMO01"));
    ASSERT_NE(modulus, nullptr);
    RunGroup(*modulus);
    const QString modulusCode = U("G002@S150");
    QStringList moduli;
    for (int b = 1; b <= 3; ++b) {
        SCOPED_TRACE(b);
        const StoredBlock block = Block(QStringLiteral("LUMO01"), modulusCode, b);
        EXPECT_EQ(block.Text2, Result(b - 1, 2));
        EXPECT_NEAR(block.Peak, 150000, 10000);
        moduli << block.Text2;
    }
    EXPECT_EQ(Value("SELECT yxqd FROM info WHERE [key]=? AND bm=?", {QStringLiteral("LUMO01"), modulusCode}).toString(),
              QString::number(Mean(moduli), 'f', 0));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 3) << "the modulus test's own database";
    EXPECT_EQ(PrintToPdf(*modulus, QStringLiteral("LUMO01.pdf")), "%PDF-");
}
