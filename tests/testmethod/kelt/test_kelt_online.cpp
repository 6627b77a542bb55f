// The strength test with the sample online module: a sample table offered
// with the group numbers (picked from on the run panel, not taken as the
// group number), the per-block field list fetched afresh, and a stored
// group uploaded with each block's curve sample by sample before its record.
#include "tests/testmethod/kelt/KeltFixture.h"
#include "plugins/testmethod/kelt/KeltOnlineData.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/kelt/TfrmKeltUITestParam.h"
#include "plugins/testmethod/ui/run/TfrmNewTest.h"
#include "plugins/testmethod/kelt/TfrmOnLineSelect.h"

#include "shell/services/OnLine.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTableWidget>

#include <algorithm>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// One line of the sample module's log, split on tabs: the call's name, its event number (the
// second field, or -1 when there is none), and, for UpLoadParam only, the fields from the fifth
// on.
struct Call
{
    QString Name;
    int Event = -1;
    QStringList Values;
};

// One ONLINE field for LoadOnline: the field key, its source type (CHANNEL, PARAM or CUSTOM) and
// the source key within that type.
struct Map
{
    const char* Key;
    const char* Type;
    const char* Value;
};

// The sample module's fields mapped: on time the curve, per block its texts.
const std::vector<Map> kFields = {
    {"time", "CHANNEL", "TIME"}, {"force", "CHANNEL", "LOAD"}, {"code", "PARAM", "bm"},
    {"block", "PARAM", "bmxh"},  {"load", "PARAM", "yxlz"},    {"strength", "PARAM", "yxqd"},
    {"sample", "PARAM", "ZH"},   {"factor", "PARAM", "XS"},    {"person", "CUSTOM", "SYY"},
};

// Puts the sample module's library and configuration in the system's online folder and registers a
// new TOnLine as IOnLine, so loading a definition that names "Sample" reaches that module.
class KeltOnline : public tmfakes::KeltFixture
{
protected:
    void SetUp() override
    {
        // Both variables are cleared before each case, so neither the log nor a refusal is left
        // switched on from an earlier one.
        qunsetenv("OSTRANA_ONLINE_SAMPLE_LOG");
        qunsetenv("OSTRANA_ONLINE_SAMPLE_REFUSE");
        KeltFixture::SetUp();
        // QFile::copy creates no folders, so the online folder has to exist before the module's
        // two files are copied into it.
        QDir(system->Path(QString())).mkpath(QStringLiteral("online"));
        for (const char* name : {"Sample.so", "Sample.xml"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/online/") + QString::fromLatin1(name),
                                    Online(QString::fromLatin1(name))));
        online = std::make_unique<TOnLine>();
        // Any IOnLine already registered is removed first, so the registration made next is the
        // only one.
        sys().UnRegIntf(TIntfId::Of<IOnLine>());
        onlineReg = RegUser<IOnLine>(sys(), static_cast<IOnLine*>(online.get()));
    }
    // Undoes SetUp and Load in reverse: the panel, which was built on the test, is closed and its
    // deferred deletion delivered; then the test is closed; then the IOnLine registration is
    // released and the module freed.
    void TearDown() override
    {
        if (kelt)
            kelt->CloseUI();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (test)
            test->CloseTest();
        test.reset();
        onlineReg.Release();
        online.reset();
        KeltFixture::TearDown();
    }
    QString Online(const QString& name) const { return system->Path(QStringLiteral("online/") + name); }
    // Overwrites Sample.groups with the given lines (WriteOnly truncates), the lists the module
    // will offer when the test is next loaded.
    void Groups(const QByteArray& lines)
    {
        QFile file(Online(QStringLiteral("Sample.groups")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }
    // The strength test with the sample configuration (uploaded by hand only).
    void LoadOnline()
    {
        // Adds one ITEM per kFields entry under ONLINE, its "chs" caption the upper-cased key, and
        // names the "Sample" module with upload type "0".
        Load([](pugi::xml_node root) {
            pugi::xml_node element = root.child("ONLINE");
            tmfakes::SetAttr(element, "value", QStringLiteral("Sample"));
            tmfakes::SetAttr(element, "uploadtype", QStringLiteral("0"));
            for (const Map& m : kFields) {
                pugi::xml_node item = element.append_child("ITEM");
                tmfakes::SetAttr(item, "key", QString::fromLatin1(m.Key));
                tmfakes::SetAttr(item, "chs", QString::fromLatin1(m.Key).toUpper());
                tmfakes::SetAttr(item, "value", QString::fromLatin1(m.Value));
                tmfakes::SetAttr(item, "type", QString::fromLatin1(m.Type));
            }
        });
    }
    // Replaces the recording panel that Load enrolled with a real run panel, so the picker and the
    // group-number boxes can be driven.
    void OpenPanel()
    {
        kelt = new TfrmKeltUITestParam(*test);
        test->SetRunPanel(kelt);
    }
    // The module's record of the calls since the last look (then forgotten).
    std::vector<Call> Calls()
    {
        // A missing log gives no calls. The file is removed after reading, so the next look sees
        // only the calls made since.
        std::vector<Call> calls;
        QFile log(Online(QStringLiteral("Sample.log")));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line.isEmpty())
                    continue;
                const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
                // fields.value(0) is empty for a line without tabs, and a second field that is not
                // a number reads as event 0.
                Call call{fields.value(0), fields.size() > 1 ? fields[1].toInt() : -1, {}};
                if (call.Name == QLatin1String("UpLoadParam"))
                    call.Values = fields.mid(4);
                calls.push_back(call);
            }
        }
        QFile::remove(Online(QStringLiteral("Sample.log")));
        return calls;
    }

    // Owned by the fixture and freed in TearDown after the test is closed and before the base
    // teardown.
    std::unique_ptr<TOnLine> online;
    TRegistration onlineReg;
    // Not owned: freed by CloseUI and the deferred deletes in TearDown.
    TfrmKeltUITestParam* kelt = nullptr;
};

} // namespace

TEST_F(KeltOnline, ASampleTableIsPickedFromOnThePanelAndFillsTheParameters)
{
    // Lines of unequal length; "factor" has a value for the first sample only.
    Groups("sample\tK-01\tK-02\tK-03\nperson\tWang\tLi\tZhao\nfactor\t0.95\n");
    LoadOnline();
    TKeltOnlineData* data = test->KeltOnline();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GroupList, (QStringList{"sample", "person", "factor"}));
    EXPECT_TRUE(data->FirstHasRows());
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "0001") << "a sample table gives no group number";

    OpenPanel();
    EXPECT_TRUE(kelt->OnlineStripShown());
    EXPECT_EQ(kelt->ChoicesFor("ZH"), QStringList()) << "the table's field keys are no group numbers";
    kelt->resize(420, 560);
    kelt->show();
    SaveScreenshot(*kelt, QStringLiteral("TfrmKeltUITestParam-online"));
    int shownColumns = 0;
    // RunModal is replaced, so the picker is never shown modally: it records how many columns the
    // picker built, focuses row 1 (sample K-02) and accepts.
    kelt->RunModal = [&shownColumns](QDialog& dialog) {
        auto& picker = static_cast<TfrmOnLineSelect&>(dialog);
        shownColumns = picker.findChild<QTableWidget*>("gtv1")->columnCount();
        picker.SetFocusedRow(1);
        return int(QDialog::Accepted);
    };
    kelt->btnOnlineClick();
    EXPECT_EQ(shownColumns, 3);
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "K-02") << "the PARAM source of a column";
    EXPECT_EQ(kelt->RowValue("ZH"), "K-02") << "its row shows it";
    // Row 1 has an empty "factor" cell, and the empty value is taken, which clears XS rather than
    // leaving it unchanged.
    EXPECT_EQ(test->ParamItem("XS")->GetValue(), "") << "the second sample has no factor";
    // "person" is mapped to a CUSTOM source, so Li from row 1 never reaches SYY.
    EXPECT_EQ(test->ParamGroup("GROUP")->GetChildByKey("SYY")->GetValue(), "") << "only PARAM sources are taken";

    // A rejected picker must leave the hand-set K-09 alone.
    kelt->RunModal = [](QDialog&) { return int(QDialog::Rejected); };
    test->ParamItem("ZH")->SetValue("K-09");
    kelt->btnOnlineClick();
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "K-09") << "cancelled: nothing taken";

    // A group half done keeps its parameters: the strip goes inactive with them.
    kelt->SetEditState(false, false);
    EXPECT_FALSE(kelt->OnlineStripEnabled());
}

TEST_F(KeltOnline, GroupNumbersAreTakenOnlyWhenPlain)
{
    struct Case
    {
        const char* name;
        const char* groups;
        const char* zh;
        bool strip;
        QStringList choices; // of the group-number boxes (run panel, new group)
    };
    // A list whose lines each hold one value is taken as group numbers; a tab-separated table is
    // not. "[closed]" marks the list as closed: with a table, ZH is left empty instead of taking
    // the next stored number.
    const Case cases[] = {
        {"plain numbers: the first", "A1\nA2\n", "A1", false, {"A1", "A2"}},
        {"a table in an open list: the next stored number", "sample\tK-01\n", "0001", true, {}},
        {"a table in a closed list: none", "sample\tK-01\n[closed]\n", "", true, {}},
        {"a closed empty list: none", "[closed]\n", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh load, so the panel and the test are closed before the new
        // lists are written and read again.
        if (kelt)
            kelt->CloseUI();
        kelt = nullptr;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (test)
            test->CloseTest();
        test.reset();
        Groups(c.groups);
        LoadOnline();
        EXPECT_EQ(test->ParamItem("ZH")->GetValue(), U(c.zh));
        OpenPanel();
        EXPECT_EQ(kelt->OnlineStripShown(), c.strip);
        EXPECT_EQ(kelt->ChoicesFor("ZH"), c.choices);
        // The new-group dialog must offer a value exactly when the run panel's boxes do: "sample"
        // from a table never, "A1" only in the plain case.
        TfrmNewTest newGroup(*test);
        QStringList offered;
        for (const QComboBox* box : newGroup.findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);
        for (const char* key : {"sample", "A1"})
            EXPECT_EQ(offered.contains(QString::fromLatin1(key)), c.choices.contains(QString::fromLatin1(key)))
                << "new group offers " << key;
    }
}

TEST_F(KeltOnline, AStoredGroupGoesWithEachBlocksCurveSampleBySampleBeforeItsRecord)
{
    LoadOnline();
    // The log is emptied after activation, so the count below covers only the three runs.
    Calls(); // the activation's
    RunBlock(670);
    RunBlock(760);
    RunBlock(810);
    const std::vector<Call> run = Calls();
    // Event 2 of DownloadParam is the per-block fetch; three blocks give 3.
    const auto perBlock = std::count_if(run.begin(), run.end(), [](const Call& c) {
        return c.Name == QLatin1String("DownloadParam") && c.Event == 2;
    });
    EXPECT_EQ(perBlock, 3) << "the per-block fields fetched afresh as each block starts";

    const QString code = test->Store().GroupPrimaryKey();
    EXPECT_EQ(test->Online().UploadGroup(code, true), QString());
    const std::vector<Call> upload = Calls();
    int block = 0;
    size_t i = 0;
    // The upload is expected in this order for each block: a DownloadParam with event 2, then one
    // event-1 call per stored sample carrying time and force, then the block's event-2 record. The
    // loop takes any event-1 line as a sample, whatever its name.
    for (; i < upload.size() && block < 3; ++block) {
        SCOPED_TRACE(block);
        ASSERT_EQ(upload[i].Name, "DownloadParam");
        EXPECT_EQ(upload[i].Event, 2);
        ++i;
        int samples = 0;
        float peak = 0;
        for (; i < upload.size() && upload[i].Event == 1; ++i, ++samples) {
            ASSERT_EQ(upload[i].Values.size(), 2) << "time and force";
            peak = std::max(peak, upload[i].Values[1].toFloat());
        }
        QVariant stored;
        // The stored sample count of this block: the table's key, the group code and the block
        // number, counted from 1.
        ASSERT_TRUE(sys().DBData()->GetValue(QStringLiteral("SELECT \"count\" FROM data WHERE [key]=? AND bm=? AND bmxh=?"),
                                             stored, {test->GetKey(), code, block + 1}));
        EXPECT_GT(samples, 10);
        EXPECT_EQ(samples, stored.toInt()) << "every stored sample";
        // Tick stores force times 1000, so the 670 kN peak of block 1 uploads as 670000.
        EXPECT_FLOAT_EQ(peak, (block == 0 ? 670 : block == 1 ? 760 : 810) * 1000.0f) << "loads in N";
        ASSERT_LT(i, upload.size());
        EXPECT_EQ(upload[i].Event, 2) << "then the block's record";
        EXPECT_EQ(upload[i].Values.value(1), QString::number(block + 1));
        ++i;
    }
    EXPECT_EQ(block, 3);
    ASSERT_LT(i, upload.size());
    EXPECT_EQ(upload[i].Event, 3) << "and the group's";
}

// A stored curve of more samples than any block can record is damaged: the
// upload sends none of its samples and not its block's record (the curve
// goes before it), naming the block, and the other blocks and the group go.
// With the maximum force at 0.001 kN and no hold a run lasts about 10
// minutes: 1,200,001 samples at most.
TEST_F(KeltOnline, ACurveLargerThanAnyBlockCanRecordSendsNothingOfItsBlock)
{
    // Three blocks are run and stored first, so all three have curves that the upload can send.
    LoadOnline();
    RunBlock(670);
    RunBlock(760);
    RunBlock(810);
    const QString code = test->Store().GroupPrimaryKey();
    // With P00 at 0.001 and the BC hold at 0, a block may record at most 1,200,001 samples, so the
    // 1,300,000 stored below exceed it.
    test->ParamGroup("PROTECT")->GetChildByKey("P00")->SetValue("0.001");
    if (TParamAttrItem* hold = test->ParamItem("BC"))
        hold->SetValue("0");
    IDB* db = sys().DBData();
    constexpr qint64 kSamples = 1300000; // 10.4 MB, its count agreeing
    // The curve is given eight bytes per sample and a count equal to that number, so the size
    // matches and only the limit is broken.
    db->ExecSQL(QStringLiteral("UPDATE data SET data=zeroblob(?), \"count\"=? WHERE bmxh=1"), {kSamples * 8, kSamples});
    Calls();
    EXPECT_EQ(test->Online().UploadGroup(code, true),
              U("第1块: 试验曲线数据已损坏: 存有1300000个点, 一块试验最多只能记录1200001个点;"));
    QStringList records;
    int samples = 0;
    // Event-1 calls are counted as samples; every other upload is kept as its event plus, for
    // event 2, the block number.
    for (const Call& call : Calls()) {
        if (call.Name != QLatin1String("UpLoadParam"))
            continue;
        if (call.Event == 1)
            ++samples;
        else
            records << QStringLiteral("%1 %2").arg(call.Event).arg(call.Event == 2 ? call.Values.value(1) : QString());
    }
    EXPECT_EQ(records, (QStringList{"2 2", "2 3", "3 "})) << "blocks 2 and 3, then the group";
    QVariant stored;
    // Only blocks 2 and 3 (bmxh > 1) may have sent samples, so their stored counts must add up to
    // the samples sent.
    ASSERT_TRUE(db->GetValue(QStringLiteral("SELECT SUM(\"count\") FROM data WHERE bm=? AND bmxh>1"), stored, {code}));
    EXPECT_EQ(samples, stored.toInt()) << "the samples of blocks 2 and 3 only";
}
