// The online upload of a test against the sample online module loaded from
// the scratch program folder through the main program's online service: the
// records of each occasion as the module received them, the upload options,
// refusals and missing modules reaching the operator, the group numbers the
// module offers, and the stored group read for this test only.
#include "tests/testmethod/online/OnlineFixture.h"

#include "plugins/testmethod/ui/run/NewGroupRows.h"
#include "plugins/testmethod/common/online/OnlineRecords.h"
#include "plugins/testmethod/ui/run/TfrmNewTest.h"
#include "plugins/testmethod/ui/run/TfrmUITestParam.h"
#include "plugins/testmethod/common/storage/TestStorage.h"

#include "package/registry/Sys.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QPointer>
#include <QTableWidget>
#include <QtEndian>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::DefinitionItem;
using tmfakes::OnlineCall;
using tmfakes::OnlineMap;
using tmfakes::SetAttr;

namespace {

// Every field of the sample module mapped to a source of each kind.
const std::vector<OnlineMap> kSampleMap = {
    {"machine", "CONST", "M-01"},      {"tester", "CUSTOM", "SYY"},    {"time", "CHANNEL", "TIME"},
    {"force", "CHANNEL", "LOAD"},      {"code", "PARAM", "bm"},        {"group", "PARAM", "zh"},
    {"block", "PARAM", "bmxh"},        {"date", "PARAM", "syrq"},      {"blocks", "PARAM", "syks"},
    {"area", "PARAM", "ss1"},          {"load", "PARAM", "yxlz"},      {"strength", "PARAM", "yxqd"},
    {"temperature", "CUSTOM", "CP00"}, {"curve_time", "CHANNEL", "TIME"}, {"curve_load", "CHANNEL", "LOAD"},
};

// Sets the definition to 2 blocks and puts a tester name in the SYY group item, which the CUSTOM
// field tester reads. The init record expects that name as its second value.
void TwoBlocksAndTester(pugi::xml_node root)
{
    SetAttr(DefinitionItem(root, "PARAM", "KS"), "value", QStringLiteral("2"));
    SetAttr(DefinitionItem(root, "GROUP", "SYY"), "value", U("张三"));
}

class Online : public tmfakes::OnlineFixture
{
protected:
    // Two blocks stored and the group completed as the run completes it.
    void CompleteTwoBlocks()
    {
        StoreBlock("13.3", "30500");
        StoreBlock("13.5", "31000");
        // CompleteGroup is passed the stored block count, as at the end of a run. Only then do the
        // block and group records go out.
        test->CompleteGroup(test->BlockCount());
    }
    // The group's primary key is what each block and group record carries in its code field.
    QString Code() { return test->Store().GroupPrimaryKey(); }
};

QStringList CallNames(const std::vector<OnlineCall>& calls)
{
    QStringList names;
    for (const OnlineCall& c : calls)
        names << (c.Event < 0 ? c.Call : c.Call + QLatin1Char(' ') + QString::number(c.Event));
    return names;
}

} // namespace

TEST_F(Online, ActivationFetchesTheFieldsSendsTheInitRecordAndEachOccasionSendsItsFields)
{
    LoadOnline(QStringLiteral("Sample"), kSampleMap, TwoBlocksAndTester);
    // Loading alone drives the module: it asks for the init fields, sends the init record, fetches
    // the group list, and then asks for the fields of occasions 1 to 3.
    std::vector<OnlineCall> calls = Calls();
    EXPECT_EQ(CallNames(calls), QStringList({"DownloadParam 0", "UpLoadParam 0", "GetZHList", "DownloadParam 1",
                                             "DownloadParam 2", "DownloadParam 3"}));
    const TOnlineData& data = *test->Online().Data();
    // SingleFields holds the seven block-level fields in the map's order. Machine, tester, time,
    // force, group, date, blocks and temperature are not among them.
    EXPECT_EQ(data.SingleFields, QStringList({"code", "block", "area", "load", "strength", "curve_time", "curve_load"}));
    EXPECT_TRUE(data.AutoUpload());
    EXPECT_FALSE(data.Overwrite());

    // One tick with a load of 12345 sends the on-time record. Storing the blocks adds nothing
    // until the group is complete.
    machine().force.value = 12345;
    test->OnTime(nullptr);
    StoreBlock("13.3", "30500");
    StoreBlock("13.5", "31000");
    EXPECT_EQ(Uploads().size(), 1u) << "nothing but the on-time record before the group is complete";
    test->CompleteGroup(test->BlockCount());
    const std::vector<OnlineCall> sent = Uploads();

    const QString code = Code();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    struct Expected
    {
        const char* what;
        int event;
        QStringList values; // "<today>" matches a text beginning with the date, "*" anything
    };
    const QString curveTimes = QStringLiteral("0,1,2,3,4,5,6,7,8,9,10,11,12");
    // Block values line up with code, block, area, load, strength, curve_time and curve_load. The
    // group record's seven values start with the code, the group number 0001, the date and the
    // block count 2.
    const Expected expected[] = {
        {"init", etOnInit, {"M-01", U("张三")}},
        {"block 1", etOnSingle, {code, "1", "22500", "13.3", "30500", curveTimes, "*"}},
        {"block 2", etOnSingle, {code, "2", "22500", "13.5", "31000", curveTimes, "*"}},
        {"group", etOnGroup, {code, "0001", "<today>", "2", test->GroupText1(), test->GroupText2(), "20"}},
    };
    ASSERT_EQ(sent.size(), 3u);
    // calls[1] is the init UpLoadParam from activation. It is put first so the four records match
    // the four expectations in order.
    std::vector<OnlineCall> all{calls[1]};
    all.insert(all.end(), sent.begin(), sent.end());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(all[i].Event, expected[i].event);
        EXPECT_EQ(all[i].Overwrite, 0) << "uploadexists 0";
        EXPECT_EQ(all[i].Status, "accepted");
        ASSERT_EQ(all[i].Values.size(), expected[i].values.size()) << "one value per field asked for";
        for (qsizetype v = 0; v < expected[i].values.size(); ++v) {
            const QString& want = expected[i].values[v];
            if (want == QLatin1String("<today>")) {
                EXPECT_TRUE(all[i].Values[v].startsWith(today)) << qPrintable(all[i].Values[v]);
            } else if (want != QLatin1String("*")) {
                EXPECT_EQ(all[i].Values[v], want) << "value " << v;
            }
        }
    }
    // Block 1's curve has 13 samples at times 0 to 12, so its load list holds 13 values and 12
    // commas, starting 0, 20000, 40000.
    EXPECT_TRUE(sent[0].Values[6].startsWith(QStringLiteral("0,20000,40000,"))) << qPrintable(sent[0].Values[6]);
    EXPECT_EQ(sent[0].Values[6].count(QLatin1Char(',')), 12) << "13 loads for 13 times";
    EXPECT_EQ(Dialog("error"), QStringList());
}

TEST_F(Online, ARecomputedLastBlockOfACompleteGroupIsUploadedAgain)
{
    LoadOnline(QStringLiteral("Sample"), kSampleMap, TwoBlocksAndTester);
    StoreBlock("13.3", "30500");
    Calls();
    test->RecalcLastBlock();
    EXPECT_TRUE(Uploads().empty()) << "a group half done is not uploaded";
    StoreBlock("13.5", "31000");
    test->CompleteGroup(test->BlockCount());
    ASSERT_EQ(Uploads().size(), 3u);
    // Changing P04 and recomputing the last block of the complete group sends both blocks and the
    // group again. sent[1] is block 2, whose value 4 is its strength and must equal the recomputed
    // Text2.
    SetParam("P04", QStringLiteral("150"));
    test->RecalcLastBlock();
    const std::vector<OnlineCall> sent = Uploads();
    ASSERT_EQ(sent.size(), 3u) << "both blocks and the group again";
    EXPECT_EQ(sent[1].Values.value(4), test->Block(1).Text2) << "the recomputed result";
    EXPECT_EQ(Dialog("error"), QStringList());
}

TEST_F(Online, TheOnTimeRecordCarriesTheCurrentValuesOnEveryTick)
{
    LoadOnline(QStringLiteral("Sample"), kSampleMap);
    Calls();
    // Each tick sends one on-time record with the current force as value 1, printed without
    // trailing zeros: 1000, not 1000.0.
    for (double force : {1000.0, 2500.5}) {
        machine().force.value = force;
        test->OnTime(nullptr);
    }
    const std::vector<OnlineCall> sent = Uploads();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Event, etOnTime);
    EXPECT_EQ(sent[0].Values.value(1), "1000");
    EXPECT_EQ(sent[1].Values.value(1), "2500.5");
    bool number = false;
    // Value 0 comes from the time channel, so the check is only that it parses as a number.
    sent[1].Values.value(0).toDouble(&number);
    EXPECT_TRUE(number) << "the time channel's value";
}

TEST_F(Online, TheUploadOptionsDecideWhenAndWithWhichOverwriteFlagTheGroupGoes)
{
    struct Case
    {
        const char* name;
        const char* uploadtype; // nullptr: attribute removed
        const char* uploadexists;
        size_t records; // sent after the group is complete
        int overwrite;
    };
    // Missing or malformed options act as automatic upload with overwrite 0. Uploadtype 0 sends
    // nothing on completion, and a manual UploadGroup then passes its own flag, here true, which
    // the first record carries as 1.
    const Case cases[] = {
        {"defaults", nullptr, nullptr, 3, 0},
        {"automatic, overwrite", "1", "1", 3, 1},
        {"manual only", "0", "1", 0, -1},
        {"malformed reads as default", "x", "", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test)
            test->CloseTest();
        test.reset();
        // The previous case's stored group is deleted from both databases, so each case starts
        // from an empty store and completes its own group.
        QFile::remove(system->Path(QStringLiteral("data/LUMO01.mdb")));
        QFile::remove(system->Path(QStringLiteral("index/LUMO01.mdb")));
        LoadOnline(QStringLiteral("Sample"), kSampleMap, [&c](pugi::xml_node root) {
            TwoBlocksAndTester(root);
            pugi::xml_node online = root.child("ONLINE");
            // A null value removes the attribute. Any other value, the empty string included, is
            // written as given.
            for (auto [name, value] : {std::pair{"uploadtype", c.uploadtype}, std::pair{"uploadexists", c.uploadexists}}) {
                if (value)
                    SetAttr(online, name, QString::fromLatin1(value));
                else
                    online.remove_attribute(name);
            }
        });
        Calls();
        CompleteTwoBlocks();
        const std::vector<OnlineCall> sent = Uploads();
        ASSERT_EQ(sent.size(), c.records);
        for (const OnlineCall& call : sent)
            EXPECT_EQ(call.Overwrite, c.overwrite);
        if (c.records == 0) {
            // An empty return means every record was accepted. Elsewhere in these tests, a
            // non-empty return is the joined error texts.
            ASSERT_EQ(test->Online().UploadGroup(Code(), true), QString()) << "the manual upload passes its own flag";
            const std::vector<OnlineCall> manual = Uploads();
            ASSERT_EQ(manual.size(), 3u);
            EXPECT_EQ(manual[0].Overwrite, 1);
        }
    }
}

TEST_F(Online, ARefusalReachesTheOperatorAndTheStoredGroupStaysAsItIs)
{
    LoadOnline(QStringLiteral("Sample"), kSampleMap, TwoBlocksAndTester);
    // The refuse file's text comes back as each refusal. A refusal does not undo storage: both
    // block rows and the group's info row stay.
    WriteFile(QStringLiteral("Sample.refuse"), U("记录已存在\n").toUtf8());
    CompleteTwoBlocks();
    EXPECT_EQ(Dialog("error"), QStringList{U("记录已存在;记录已存在;记录已存在")})
        << "two refused blocks, each followed by ';', then the group's error";
    EXPECT_EQ(Count(sys().DBData(), QStringLiteral("param")), 2);
    EXPECT_EQ(Value(sys().DBData(), QStringLiteral("SELECT yxlz FROM info")).toString(), test->GroupText1());
    EXPECT_FALSE(test->GroupText1().isEmpty());

    system->window.dialog.calls.clear();
    // While the refuse file exists, OnLineLink returns false and reports the refusal text in an
    // info dialog.
    EXPECT_FALSE(test->OnLineLink());
    EXPECT_EQ(Dialog("info"), QStringList{U("联网失败:\n记录已存在")});

    QFile::remove(OnlinePath(QStringLiteral("Sample.refuse")));
    // The environment variable is a second way to make the module refuse. Once it is unset, the
    // link succeeds again.
    qputenv("OSTRANA_ONLINE_SAMPLE_REFUSE", U("服务停止").toUtf8());
    EXPECT_EQ(test->Online().UploadGroup(Code(), false), U("服务停止;服务停止;服务停止"));
    qunsetenv("OSTRANA_ONLINE_SAMPLE_REFUSE");
    system->window.dialog.calls.clear();
    EXPECT_TRUE(test->OnLineLink());
    EXPECT_EQ(Dialog("info"), QStringList{U("联网成功")});
}

TEST_F(Online, WithoutAModuleOrAConfigurationNothingCountsAsUploaded)
{
    // The configuration names a module that was never copied into the online folder. Every record
    // of the group then fails with the no-module error, joined by ';'.
    LoadOnline(QStringLiteral("Missing"), kSampleMap, TwoBlocksAndTester);
    CompleteTwoBlocks();
    EXPECT_EQ(Dialog("error"), QStringList{U("没有加载在线模块!;没有加载在线模块!;没有加载在线模块!")});
    EXPECT_FALSE(test->OnLineLink());
    EXPECT_EQ(Dialog("info"), QStringList{U("联网失败:\n没有加载在线模块!")});
    test->CloseTest();
    test.reset();

    // An empty configuration name makes link and upload both return false, with two errors in all.
    // UploadGroup returns empty, as though nothing were due, and the module records no call.
    LoadOnline(QString(), kSampleMap, TwoBlocksAndTester);
    system->window.dialog.calls.clear();
    test->OnTime(nullptr);
    CompleteTwoBlocks();
    EXPECT_FALSE(test->OnLineLink());
    EXPECT_FALSE(test->OnLineUpload());
    EXPECT_EQ(Dialog("error"), QStringList({U("未设置联网"), U("未设置联网")}));
    EXPECT_EQ(test->Online().UploadGroup(Code(), false), QString());
    EXPECT_TRUE(Calls().empty()) << "no configuration sends nothing";
}

TEST_F(Online, TheModulesGroupNumbersProposeTheGroupNumber)
{
    struct Case
    {
        const char* name;
        const char* groups; // nullptr: no list file
        const char* zh;
        bool open;
    };
    // A list file holds one group number per line, and a line "[closed]" closes the list. ZH takes
    // the list's first number, or 0001 with no file; a closed empty list leaves ZH empty.
    const Case cases[] = {
        {"no list: the next stored number", nullptr, "0001", true},
        {"an open list: its first", "A1\nA2\n", "A1", true},
        {"a closed list: its first", "B7\n[closed]\n", "B7", false},
        {"a closed empty list: none", "[closed]\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test)
            test->CloseTest();
        test.reset();
        // The file is removed first, so a case without a list does not read the previous case's
        // file.
        QFile::remove(OnlinePath(QStringLiteral("Sample.groups")));
        if (c.groups)
            WriteFile(QStringLiteral("Sample.groups"), c.groups);
        LoadOnline(QStringLiteral("Sample"), kSampleMap);
        EXPECT_EQ(test->ParamItem(QStringLiteral("ZH"))->GetValue(), QString::fromLatin1(c.zh));
        EXPECT_EQ(test->Online().Data()->GroupListOpen, c.open);
    }
}

TEST_F(Online, AGroupIsReadForThisTestOnlyWhenAnotherTestHasTheSameCode)
{
    LoadOnline(QStringLiteral("Sample"), kSampleMap, TwoBlocksAndTester);
    StoreBlock("13.3", "30500");
    // Rows of another test with the same record code in the same database.
    IDB* db = sys().DBData();
    const QString code = Code();
    for (int b = 1; b <= 3; ++b) {
        db->ExecSQL(QStringLiteral("INSERT INTO param (\"key\", bm, bmxh, yxlz, yxqd) VALUES ('OTHER', ?, ?, '99', '99')"),
                    {code, b});
        db->ExecSQL(QStringLiteral("INSERT INTO data (\"key\", bm, bmxh, xh, size, \"count\", data) VALUES ('OTHER', ?, ?, 0, 8, 1000, x'00')"),
                    {code, b});
    }
    db->ExecSQL(QStringLiteral("INSERT INTO info (\"key\", bm, yxlz) VALUES ('OTHER', ?, '99')"), {code});
    Calls();
    // Only this test's one stored block and its group go out, and none of OTHER's 99 values
    // appears.
    EXPECT_EQ(test->Online().UploadGroup(code, false), QString());
    const std::vector<OnlineCall> sent = Uploads();
    ASSERT_EQ(sent.size(), 2u) << "one block of this test and its group";
    EXPECT_EQ(sent[0].Values.value(3), "13.3");
    EXPECT_EQ(sent[1].Event, etOnGroup);
    EXPECT_NE(sent[1].Values.value(4), "99");

    const QString other = code + QStringLiteral("X");
    // An unknown code finds neither block nor group rows. Both not-found texts come back, joined
    // with no separator, and nothing is sent.
    EXPECT_EQ(test->Online().UploadGroup(other, false), U("找不到单块试验数据找不到试验组数据"));
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(Online, ABlockWhoseCurveIsShorterThanItsCountIsRefusedAndTheOthersGo)
{
    LoadOnline(QStringLiteral("Sample"), kSampleMap, TwoBlocksAndTester);
    StoreBlock("13.3", "30500");
    StoreBlock("13.5", "31000");
    ASSERT_TRUE(test->Store().CalcAndSaveInfo());
    IDB* db = sys().DBData();
    // Block 1's stored curve holds 13 samples of 8 bytes, so a count of 17 claims more than the
    // blob has. Block 1 is refused and named, while block 2 and the group still go.
    db->ExecSQL(QStringLiteral("UPDATE data SET \"count\"=17 WHERE bmxh=1"));
    Calls();
    const QString error = test->Online().UploadGroup(Code(), false);
    EXPECT_TRUE(error.startsWith(U("第1块: 试验曲线数据不完整"))) << qPrintable(error);
    EXPECT_TRUE(error.endsWith(QLatin1Char(';')));
    const std::vector<OnlineCall> sent = Uploads();
    ASSERT_EQ(sent.size(), 2u) << "block 2 and the group";
    EXPECT_EQ(sent[0].Values.value(1), "2");

    // A count matching 13 samples but a record size of 4 is under the 8 bytes of a time and a
    // load, so the format error comes instead.
    db->ExecSQL(QStringLiteral("UPDATE data SET \"count\"=13, size=4 WHERE bmxh=1"));
    EXPECT_TRUE(test->Online().UploadGroup(Code(), false).startsWith(U("第1块: 试验曲线数据格式有误"))) << "records under 8 bytes";
}

// A stored curve of more samples than any block can record is damaged: the
// upload refuses it as the report does, naming the block, and sends the
// other blocks and the group. Here the definition lets a run last about 10
// minutes (no force to travel to, no holds): 1,200,002 samples at most.
TEST_F(Online, ACurveLargerThanAnyBlockCanRecordIsRefusedAsDamagedAndTheOthersGo)
{
    LoadOnline(QStringLiteral("Sample"), kSampleMap, TwoBlocksAndTester);
    test->ParamGroup("PROTECT")->GetChildByKey("P00")->SetValue("0.001");
    test->ParamItem("P08")->SetValue("0");
    test->ParamItem("P09")->SetValue("0");
    StoreBlock("13.3", "30500");
    StoreBlock("13.5", "31000");
    ASSERT_TRUE(test->Store().CalcAndSaveInfo());
    IDB* db = sys().DBData();
    // A zero-filled blob of 1,300,000 records of 8 bytes, with a matching count, so only the limit
    // of 1,200,002 samples can reject it.
    constexpr qint64 kSamples = 1300000; // 10.4 MB, its count agreeing
    db->ExecSQL(QStringLiteral("UPDATE data SET data=zeroblob(?), \"count\"=? WHERE bmxh=1"), {kSamples * 8, kSamples});
    Calls();
    const QString error = test->Online().UploadGroup(Code(), false);
    EXPECT_EQ(error, U("第1块: 试验曲线数据已损坏: 存有1300000个点, 一块试验最多只能记录1200002个点;"));
    const std::vector<OnlineCall> sent = Uploads();
    ASSERT_EQ(sent.size(), 2u) << "block 2 and the group";
    EXPECT_EQ(sent[0].Values.value(1), "2");
    EXPECT_EQ(sent[1].Event, etOnGroup);
    // Reading the curve directly throws as well; the limit comes from the definition through
    // CurveRunLimit.
    EXPECT_THROW(ReadStoredCurve(db, test->GetKey(), Code(), 1, test->CurveRunLimit(), 0), Exception);

    // A definition that lets the run last long enough takes it.
    test->ParamGroup("PROTECT")->GetChildByKey("P00")->SetValue("2000");
    // With P00 raised, the limit grows. The count, now 16, decides how many records are read from
    // the large blob.
    db->ExecSQL(QStringLiteral("UPDATE data SET \"count\"=16 WHERE bmxh=1"));
    EXPECT_EQ(ReadStoredCurve(db, test->GetKey(), Code(), 1, test->CurveRunLimit(), 0).size(), 16u);
}

TEST_F(Online, AStoredCurveIsReadRowByRowAtItsRecordSize)
{
    LoadOnline(QStringLiteral("Sample"), kSampleMap);
    StoreBlock("13.3", "30500");
    // A second row of the same block, records 12 bytes apart.
    QByteArray wide;
    // Two records of 12 bytes, each three little-endian floats, time then load: (20, 1000, 9) and
    // (21, -2.25, 9).
    for (const float v : {20.0f, 1000.0f, 9.0f, 21.0f, -2.25f, 9.0f}) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        wide.append(bytes, 4);
    }
    sys().DBData()->ExecSQL(
        QStringLiteral("INSERT INTO data (\"key\", bm, bmxh, xh, size, \"count\", data) VALUES (?, ?, 1, 1, 12, 2, ?)"),
        {test->GetKey(), Code(), wide});
    // Row 1's two records, read at their own 12-byte size, follow row 0's 13 samples.
    const std::vector<TTestSample> samples = ReadStoredCurve(sys().DBData(), test->GetKey(), Code(), 1, test->CurveRunLimit(), 0);
    ASSERT_EQ(samples.size(), 15u) << "13 stored samples, then the second row's 2";
    EXPECT_EQ(samples[13].Time, 20.0f);
    EXPECT_EQ(samples[14].Load, -2.25f);
    EXPECT_TRUE(ReadStoredCurve(sys().DBData(), test->GetKey(), Code(), 2, test->CurveRunLimit(), 0).empty()) << "a block without a curve";

    // Times print compactly: 1.0004 becomes 1.
    EXPECT_EQ(CurveTexts({{0.5f, 1000}, {1.0004f, 2.25f}}).Time, "0.5,1");
    // A field holding a comma, a quote or a space is quoted, with its quotes doubled.
    EXPECT_EQ(DelimitedText({"a", "b,c", "d\"e", "f g"}), "a,\"b,c\",\"d\"\"e\",\"f g\"");
    EXPECT_EQ(OnlineTypeName(QStringLiteral("PARAM")), U("试验参数"));
    // An unknown type keeps its name with a marker appended.
    EXPECT_EQ(OnlineTypeName(QStringLiteral("XYZ")), U("XYZ(未知)"));
}

TEST_F(Online, EachSourceKindGivesItsFieldValue)
{
    const std::vector<OnlineMap> map = {
        {"const", "CONST", "固定值"},  {"system", "SYSTEM", "SYS1"}, {"custom", "CUSTOM", "CP00"},
        {"nocustom", "CUSTOM", "NONE"}, {"param", "PARAM", "KS"},   {"area", "PARAM", "ss1"},
        {"rate", "PARAM", "sd1"},       {"blocks", "PARAM", "ks1"}, {"factor", "PARAM", "xs1"},
        {"other", "PARAM", "zz9"},      {"load", "CHANNEL", "LOAD"}, {"chan", "CHANNEL", "SPEED"},
        {"odd", "ODD", "literal"},
    };
    // (A PARAM item may not be named like a stored column such as "xs1", so
    // the codes never meet an item of their name.)
    LoadOnline(QStringLiteral("Sample"), map);
    // Expected values: CUSTOM CP00 reads 20 and a missing custom item gives empty. The codes ss1,
    // sd1, ks1 and xs1 give area, SD, block count and XS. An unknown code or channel gives empty,
    // an unknown type passes its value through, and an unmapped field is empty.
    machine().force.value = 4200;
    const struct
    {
        const char* field;
        QString value;
    } cases[] = {
        {"const", U("固定值")},
        {"system", "SYS1"},
        {"custom", "20"},
        {"nocustom", ""},
        {"param", "3"},
        {"area", "22500"},
        {"rate", test->GetParamValue(QStringLiteral("SD"))},
        {"blocks", "3"},
        {"factor", test->GetParamValue(QStringLiteral("XS"))},
        {"other", ""},
        {"load", "4200"},
        {"chan", ""},
        {"odd", "literal"},
        {"unmapped", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test->Online().FieldValue(QString::fromLatin1(c.field)), c.value) << c.field;
    // These checks stop the SD and XS cases from passing as two empty strings.
    EXPECT_FALSE(test->GetParamValue(QStringLiteral("SD")).isEmpty());
    EXPECT_FALSE(test->GetParamValue(QStringLiteral("XS")).isEmpty());
}

TEST_F(Online, TheNewGroupDialogProposesAndOffersTheModulesGroupNumbers)
{
    WriteFile(QStringLiteral("Sample.groups"), "A1\nA2\n[closed]\n");
    LoadOnline(QStringLiteral("Sample"), kSampleMap);
    // On load, ZH takes the list's first number, and the new-group rows then propose the next one,
    // A2.
    ASSERT_EQ(test->ParamItem(QStringLiteral("ZH"))->GetValue(), "A1");
    TNewGroupRows rows(*test);
    EXPECT_EQ(rows.Rows()[size_t(rows.RowOf(QStringLiteral("ZH")))].Value, "A2");

    TfrmNewTest dialog(*test);
    EXPECT_EQ(dialog.CellText(QStringLiteral("ZH")), "A2");
    // The list is closed, so a number outside it empties the cell, while a listed number is kept.
    dialog.SetCellText(QStringLiteral("ZH"), QStringLiteral("Z9"));
    EXPECT_EQ(dialog.CellText(QStringLiteral("ZH")), QString()) << "a closed list takes no other number";
    dialog.SetCellText(QStringLiteral("ZH"), QStringLiteral("A1"));
    EXPECT_EQ(dialog.CellText(QStringLiteral("ZH")), "A1");
}

// The run panel's group-number box offers the module's group numbers and,
// when the module's list is closed, takes no other number.
TEST_F(Online, TheRunPanelsGroupBoxOffersTheModulesGroupNumbers)
{
    struct Case
    {
        const char* name;
        const char* groups; // nullptr: no list file
        QStringList offered;
        bool editable;
    };
    const Case cases[] = {
        {"no list: free text", nullptr, {}, true},
        {"an open list", "A1\nA2\n", {"A1", "A2"}, true},
        {"a closed list", "B7\nB8\n[closed]\n", {"B7", "B8"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test)
            test->CloseTest();
        test.reset();
        QFile::remove(OnlinePath(QStringLiteral("Sample.groups")));
        if (c.groups)
            WriteFile(QStringLiteral("Sample.groups"), c.groups);
        LoadOnline(QStringLiteral("Sample"), kSampleMap);

        QPointer<TfrmUITestParam> panel = new TfrmUITestParam(*test);
        panel->show();
        QTableWidget* grid = panel->findChild<QTableWidget*>(QStringLiteral("gtvp"));
        ASSERT_NE(grid, nullptr);
        // Finds the ZH row by the key in column 0. Editing its value column opens the combo box
        // named pZH.
        int row = 0;
        while (row < grid->rowCount() && grid->item(row, 0)->text() != QLatin1String("ZH"))
            ++row;
        ASSERT_LT(row, grid->rowCount());
        // The box the value cell opens, as the operator clicks it.
        grid->setCurrentCell(row, 2);
        grid->edit(grid->model()->index(row, 2));
        auto* box = grid->findChild<QComboBox*>(QStringLiteral("pZH"));
        ASSERT_NE(box, nullptr);
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(box->isEditable(), c.editable);
        // The panel is gone once deferred deletions are flushed, so the next case builds a new one
        // over a fresh test.
        panel->CloseUI();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(panel.isNull());
    }
}
