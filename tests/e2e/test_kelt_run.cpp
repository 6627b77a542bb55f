// Both test methods in one run of the main program, on a copy of the program
// folder against vek-sim through UDPDLL.so: the strength test chosen from its
// category runs a group of three blocks to their breaks, stored with its group
// result by its rule, uploaded to the sample online module (each block's
// stored curve sample by sample before its record) and printed to PDF; then
// the modulus test is chosen and runs its group, uploaded and printed likewise.
#include "tests/support/E2EProgram.h"

#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "shell/report/TfrmPrintSettings.h"

#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace e2etest;

namespace {

// One stored block as the data database holds it.
struct StoredBlock
{
    QString Text1;
    QString Text2;
    float Peak = 0; // N, over the samples the count names
    int Count = 0;
    std::vector<std::pair<float, float>> Samples; // time (s), load (N), in stored order
};

// The fields of the sample online module mapped for both tests: on time the
// current time and force; per block its stored row and curve; per group its
// info row.
struct OnlineField
{
    const char* Key;
    const char* Type;
    const char* Value;
};
const OnlineField kOnlineFields[] = {
    {"time", "CHANNEL", "TIME"},       {"force", "CHANNEL", "LOAD"}, {"code", "PARAM", "bm"},
    {"block", "PARAM", "bmxh"},        {"area", "PARAM", "ss1"},     {"load", "PARAM", "yxlz"},
    {"strength", "PARAM", "yxqd"},     {"curve_time", "CHANNEL", "TIME"}, {"curve_load", "CHANNEL", "LOAD"},
    {"group", "PARAM", "ZH"},          {"blocks", "PARAM", "syks"},
};

// One call the sample module recorded: its name, then the occasion,
// overwrite flag, status and the values of an upload.
using OnlineCall = QStringList;

bool IsUpload(const OnlineCall& call, const char* event)
{
    return call.value(0) == QLatin1String("UpLoadParam") && call.value(1) == QLatin1String(event);
}

bool IsFieldFetch(const OnlineCall& call, const char* event)
{
    return call.value(0) == QLatin1String("DownloadParam") && call.value(1) == QLatin1String(event);
}

class BothTests : public E2EProgram
{
protected:
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "online/Sample.so", "online/Sample.xml", "test/Lumo.so",
                      "test/Kelt.so", "test/xml/LUMO01.xml", "test/xml/KELT01.xml", "test/prt/LUMO01.fr3",
                      "test/prt/KELT01.fr3", "test/index/Lumo.mdb", "test/data/Lumo.mdb", "test/index/Kelt.mdb",
                      "test/data/Kelt.mdb"});
        // The module records beside itself and accepts everything.
        qunsetenv("OSTRANA_ONLINE_SAMPLE_LOG");
        qunsetenv("OSTRANA_ONLINE_SAMPLE_REFUSE");
        WriteStrengthTest();
        WriteModulusTest();
    }
    // A completed group is uploaded to the sample module by itself (the
    // default uploadtype), with every field of kOnlineFields.
    static void MapOnline(pugi::xml_node root)
    {
        pugi::xml_node online = root.child("ONLINE");
        ASSERT_TRUE(online);
        Set(online, "Sample");
        for (const OnlineField& field : kOnlineFields) {
            pugi::xml_node item = online.append_child("ITEM");
            item.append_attribute("key").set_value(field.Key);
            item.append_attribute("chs").set_value(field.Key);
            item.append_attribute("type").set_value(field.Type);
            item.append_attribute("value").set_value(field.Value);
        }
    }
    // The calls the sample module recorded since the last look; the record is emptied.
    QList<OnlineCall> OnlineCalls()
    {
        QList<OnlineCall> calls;
        QFile log(Path("online/Sample.log"));
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    calls << QString::fromUtf8(line).split(QLatin1Char('\t'));
        log.remove();
        return calls;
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
        MapOnline(root);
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
        MapOnline(root);
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/LUMO01.xml")));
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
        UseRunPanel(panel, key);
        return test;
    }
    void ClosePanel()
    {
        CloseOwnPanel();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    StoredBlock Block(const QString& key, const QString& code, int b)
    {
        const QVariantList where{key, code, b};
        StoredBlock block;
        block.Text1 = Value("SELECT yxlz FROM param WHERE [key]=? AND bm=? AND bmxh=?", where).toString();
        block.Text2 = Value("SELECT yxqd FROM param WHERE [key]=? AND bm=? AND bmxh=?", where).toString();
        const int rows = Value("SELECT COUNT(*) FROM data WHERE [key]=? AND bm=? AND bmxh=?", where).toInt();
        for (int row = 0; row < rows; ++row) {
            const QVariantList at{key, code, b, row};
            const int count =
                Value("SELECT count FROM data WHERE [key]=? AND bm=? AND bmxh=? ORDER BY xh LIMIT 1 OFFSET ?", at).toInt();
            const QByteArray blob =
                Value("SELECT data FROM data WHERE [key]=? AND bm=? AND bmxh=? ORDER BY xh LIMIT 1 OFFSET ?", at).toByteArray();
            EXPECT_GE(blob.size(), count * 8) << "every sample the count names is in the blob";
            for (int i = 0; i < count && (i + 1) * 8 <= blob.size(); ++i) {
                float time = 0;
                float load = 0;
                std::memcpy(&time, blob.constData() + i * 8, 4);
                std::memcpy(&load, blob.constData() + i * 8 + 4, 4);
                block.Samples.emplace_back(time, load);
                block.Peak = std::max(block.Peak, load);
            }
            block.Count += count;
        }
        return block;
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
    // A block's record as the module received it (code, block, area, load,
    // strength, curve_time, curve_load): the stored row and curve.
    void CheckBlockRecord(const OnlineCall& record, const QString& key, const QString& code, int b)
    {
        SCOPED_TRACE(qPrintable(key + QStringLiteral(" block ") + QString::number(b)));
        const StoredBlock block = Block(key, code, b);
        const QVariantList where{key, code, b};
        EXPECT_EQ(record.mid(0, 4), QStringList({"UpLoadParam", "2", "0", "accepted"}));
        EXPECT_EQ(record.value(4), code);
        EXPECT_EQ(record.value(5), QString::number(b));
        EXPECT_DOUBLE_EQ(record.value(6).toDouble(),
                         Value("SELECT ss1 FROM param WHERE [key]=? AND bm=? AND bmxh=?", where).toDouble())
            << "the area";
        EXPECT_EQ(record.value(7), block.Text1);
        EXPECT_EQ(record.value(8), block.Text2);
        const QStringList times = record.value(9).split(QLatin1Char(','));
        const QStringList loads = record.value(10).split(QLatin1Char(','));
        ASSERT_EQ(loads.size(), block.Count) << "the curve texts: every stored sample";
        ASSERT_EQ(times.size(), block.Count);
        int differ = 0;
        for (int i = 0; i < block.Count; ++i)
            if (std::abs(times[i].toDouble() - block.Samples[size_t(i)].first) > 0.0005
                || std::abs(loads[i].toDouble() - block.Samples[size_t(i)].second) > 0.0005)
                ++differ;
        EXPECT_EQ(differ, 0) << "samples of the curve texts off the stored ones (3 decimals)";
    }
    // The group's record (code, group, date, blocks, load, strength, temperature): its info row.
    void CheckGroupRecord(const OnlineCall& record, const QString& key, const QString& code)
    {
        const QVariantList where{key, code};
        EXPECT_EQ(record.mid(0, 5), QStringList({"UpLoadParam", "3", "0", "accepted", code}));
        EXPECT_EQ(record.value(5), Value("SELECT ZH FROM info WHERE [key]=? AND bm=?", where).toString());
        EXPECT_EQ(record.value(7), "3");
        EXPECT_EQ(record.value(8), Value("SELECT yxlz FROM info WHERE [key]=? AND bm=?", where).toString());
        EXPECT_EQ(record.value(9), Value("SELECT yxqd FROM info WHERE [key]=? AND bm=?", where).toString());
    }
    // The first call of the group's upload: the per-block field fetch whose
    // on-time records are followed by a block's record (those of the blocks'
    // starts are followed by the ticks' records and the next fetch); -1 without.
    static qsizetype StrengthUploadStart(const QList<OnlineCall>& calls)
    {
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (!IsFieldFetch(calls[i], "2"))
                continue;
            qsizetype j = i + 1;
            while (j < calls.size() && IsUpload(calls[j], "1"))
                ++j;
            if (j < calls.size() && IsUpload(calls[j], "2"))
                return i;
        }
        return -1;
    }
    // R01 over three values that agree within 15 % of their median: their mean.
    static double Mean(const QStringList& texts)
    {
        double sum = 0;
        for (const QString& t : texts)
            sum += t.toDouble();
        return sum / double(texts.size());
    }

};

} // namespace

// About a minute: three strength blocks of a few seconds, then three modulus blocks with 1 s holds.
TEST_F(BothTests, AStrengthGroupThenAModulusGroupRunToTheirBreaksAndAreStoredWithTheirResults)
{
    StartProgram();
    ITest* strength = Choose(1, QStringLiteral("KELT01"));
    ASSERT_NE(strength, nullptr) << "the strength test stands in the second category";
    OnlineCalls();
    RunGroup(*strength);
    const QList<OnlineCall> strengthCalls = OnlineCalls();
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

    // Each block fetched the per-block fields afresh as it started.
    EXPECT_EQ(std::count_if(strengthCalls.begin(), strengthCalls.end(), [](const OnlineCall& c) { return IsFieldFetch(c, "2"); }),
              3 + 3)
        << "as each block started and before each block's upload";
    // The completed group went to the module by itself, in one tick: for each
    // block the fields fetched, its stored curve one on-time record a sample,
    // its record; then the group's.
    qsizetype at = StrengthUploadStart(strengthCalls);
    ASSERT_GE(at, 0) << "no block record after a curve";
    for (int b = 1; b <= 3; ++b) {
        SCOPED_TRACE(b);
        ASSERT_LT(at, strengthCalls.size());
        EXPECT_TRUE(IsFieldFetch(strengthCalls[at], "2")) << qPrintable(strengthCalls[at].join(' '));
        ++at;
        const StoredBlock block = Block(QStringLiteral("KELT01"), code, b);
        int differ = 0;
        for (const auto& [time, load] : block.Samples) {
            ASSERT_LT(at, strengthCalls.size());
            const OnlineCall& sample = strengthCalls[at++];
            ASSERT_TRUE(IsUpload(sample, "1")) << qPrintable(sample.join(' '));
            if (sample.size() != 6 || sample[2] != QLatin1String("0") || sample[3] != QLatin1String("accepted")
                || sample[4].toFloat() != time || sample[5].toFloat() != load)
                ++differ;
        }
        EXPECT_EQ(differ, 0) << "on-time records that are not the stored sample (time, load in N)";
        ASSERT_LT(at, strengthCalls.size());
        CheckBlockRecord(strengthCalls[at++], QStringLiteral("KELT01"), code, b);
    }
    ASSERT_LT(at, strengthCalls.size());
    CheckGroupRecord(strengthCalls[at], QStringLiteral("KELT01"), code);
    EXPECT_EQ(strengthCalls[at].value(9), group);

    // The broken specimen unloads while the operator turns to the other test.
    TickUntil([] { return false; }, 1500);
    ITest* modulus = Choose(0, QStringLiteral("LUMO01"));
    ASSERT_NE(modulus, nullptr);
    OnlineCalls();
    RunGroup(*modulus);
    const QList<OnlineCall> modulusCalls = OnlineCalls();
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

    // The modulus group went up too, in one tick: its blocks' records one
    // after another (no field fetch, no curve sample by sample), then the
    // group's.
    const auto first = std::find_if(modulusCalls.begin(), modulusCalls.end(), [](const OnlineCall& c) { return IsUpload(c, "2"); });
    ASSERT_GE(std::distance(first, modulusCalls.end()), 4) << "three blocks and the group";
    for (int b = 1; b <= 3; ++b)
        CheckBlockRecord(*(first + b - 1), QStringLiteral("LUMO01"), modulusCode, b);
    CheckGroupRecord(*(first + 3), QStringLiteral("LUMO01"), modulusCode);
    EXPECT_EQ(std::count_if(modulusCalls.begin(), modulusCalls.end(), [](const OnlineCall& c) { return IsFieldFetch(c, "2"); }),
              0);
}
