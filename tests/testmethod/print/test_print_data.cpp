// The report job of a stored group, built over the test's real databases:
// the two database data sets with their captions, the block curves in the
// test's unit with the strength over each block's area, the switches that
// decide which curves are printed, a curve whose count claims more than its
// blob holds, and the default template printed to PDF. With
// OSTRANA_REPORT_OUTPUT set, the page and the PDF are kept there to be looked at.
#include "tests/testmethod/RunFixture.h"
#include "tests/testmethod/StorageFixture.h"

#include "plugins/testmethod/common/print/PrintDataBuilder.h"
#include "plugins/testmethod/common/storage/TestStorage.h"

#include "tests/support/FakeSysServices.h"
#include "tests/support/PdfText.h"
#include "tests/support/Raised.h"

#include "package/db/DataSet.h"
#include "package/report/PrintData.h"
#include "shell/report/ReportOutput.h"
#include "shell/report/ReportRenderer.h"
#include "shell/report/ReportSource.h"
#include "shell/report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// Helpers that store blocks through the test and read the built print job's data sets and captions
// by name.
class PrintData : public tmfakes::StorageFixture
{
protected:
    // Stores n finished blocks of the current group; returns its record code.
    QString StoreBlocks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Block i stores load texts 30+i and 31000+i and a peak of 200000 + 10000·i. For i = 1
            // the peak is 210000, the value checked on block 2's curve below. SaveBlockRecords
            // returns its errors, so an empty list means it stored.
            FinishBlock(QString::number(30 + i), QString::number(31000 + i), 200000 + 10000 * float(i));
            EXPECT_EQ(test->Store().SaveBlockRecords(), QStringList());
        }
        // The group's code, which BuildPrintData takes to find its rows.
        return test->Store().GroupPrimaryKey();
    }
    void SetTestParam(const char* key, const QString& value)
    {
        test->TestParams()->FindChild(QString::fromLatin1(key))->SetValue(value);
    }
    // The data set names in the job's own order.
    static QStringList Names(TPrintData& job)
    {
        QStringList names;
        for (int i = 0; i < job.DSList().Count(); ++i)
            names << job.DSList().Key(i);
        return names;
    }
    // nullptr when no set has that name; the callers dereference the result without checking.
    static TDataSet* Set(TPrintData& job, const QString& name)
    {
        const int i = job.DSList().IndexOf(name);
        return i < 0 ? nullptr : job.DSList().Object(i);
    }
    // A copy of the set's captions, or an empty list when the name is missing.
    static QStringList Captions(TPrintData& job, const QString& name)
    {
        const int i = job.DSNAMEList().IndexOf(name);
        return i < 0 ? QStringList() : *job.DSNAMEList().Object(i);
    }
};

TEST_F(PrintData, AStoredGroupGivesItsRowsInOrderAndItsBlockCurves)
{
    SetParam("ZH", "A7");
    const QString code = StoreBlocks(2);
    // Stores nothing; the loop runs zero times and only the group key is read.
    StoreBlocks(0);
    const std::shared_ptr<TPrintData> job = test->BuildPrintData(sys().DBData(), code);

    EXPECT_TRUE(job->ReportFile.endsWith(QStringLiteral("/test/prt/LUMO01.fr3"))) << job->ReportFile.toStdString();
    EXPECT_EQ(job->Connection, sys().DBData()->ADOConnection());
    // Two database sets plus TP11 = 3 curve sets, so a third block set exists although only two
    // blocks were stored.
    EXPECT_EQ(Names(*job), QStringList({U("主信息表"), U("参数表"), U("第1块数据"), U("第2块数据"), U("第3块数据")}))
        << "TP10 True, TP11 3 in the default definition";

    const QStringList params{U("ZH=组号"), U("SS=试件形状"), U("sp0=形状参数1"), U("sp1=形状参数2"),
                             U("sp2=形状参数3"), U("SD=加载速度(MPa/s)"), U("KS=试件块数"), U("XS=换算系数"),
                             U("LX=连续试验间隔(s)"), U("P00=循环次数"), U("P02=初始荷载F0(kN)"),
                             U("P03=控制荷载Fa(kN)"), U("P04=测量标距L(mm)"), U("P05=F0时变形E0(mm)"),
                             U("P06=Fa时变形Ea(mm)"), U("P08=首末循环保持时间(s)"),
                             U("P09=中间循环保持时间(s)")};
    const QString keyLine = U("key=静力受压弹性模量");
    // Both caption lists begin with the key line, then the record's code column, then the
    // definition's parameters.
    EXPECT_EQ(Captions(*job, U("主信息表")),
              QStringList({keyLine, U("bm=编码")}) + params
                  + QStringList({U("syrq=试验日期"), U("syks=试验块数"), U("yxlz=破坏强度"), U("yxqd=试验结果"),
                                 U("SYY=试验员"), U("CP00=环境温度(℃)"), U("CP01=环境湿度(%)"), U("CP02=备注")}))
        << "the definition's keys as they are written; unused items (GG, P07) add nothing; SS brings its shape parameters";
    EXPECT_EQ(Captions(*job, U("参数表")),
              QStringList({keyLine, U("bmxh=序号")}) + params
                  + QStringList({U("ss1=面积(mm^2)"), U("syy=试验员"), U("syrq=试验日期"), U("yxlz=破坏强度(MPa)"),
                                 U("yxqd=弹性模量(MPa)")}));

    TDataSet* info = Set(*job, U("主信息表"));
    ASSERT_EQ(info->RecordCount(), 1);
    info->First();
    EXPECT_EQ(info->FieldValue("zh").toString(), "A7");
    EXPECT_EQ(info->FieldValue("syks").toInt(), 2);
    TDataSet* param = Set(*job, U("参数表"));
    ASSERT_EQ(param->RecordCount(), 2);
    param->First();
    EXPECT_EQ(param->FieldValue("bmxh").toInt(), 1);
    EXPECT_EQ(param->FieldValue("yxqd").toString(), "31000");
    param->Next();
    EXPECT_EQ(param->FieldValue("bmxh").toInt(), 2);

    const TUnitListItem& unit = test->UnitItem();
    // The load caption carries the test unit's sign.
    EXPECT_EQ(Captions(*job, U("第2块数据")), QStringList({U("xh=序号"), U("time=时间(s)"),
                                                         U("load=力值(") + unit.sign + U(")"), U("strength=强度(MPa)")}));
    TDataSet* curve = Set(*job, U("第2块数据"));
    const TTestStorage storage(sys().DBIndex(), sys().DBData());
    // The stored curve is read on its own through TTestStorage, so the data set's size is checked
    // against the database and not against the job.
    const std::vector<TTestSample> stored = storage.ReadCurve("LUMO01", code, 2);
    ASSERT_EQ(curve->RecordCount(), int(stored.size()));
    curve->First();
    // Ten Next calls from the first record reach index 10: xh 10, time 10 s, and the peak 210000 N
    // divided by unit.k. The strength is 210000 over the 22500 mm² area, about 9.33 MPa.
    for (int i = 0; i < 10; ++i)
        curve->Next();
    EXPECT_EQ(curve->FieldValue("xh").toInt(), 10);
    EXPECT_FLOAT_EQ(float(curve->FieldValue("time").toDouble()), 10.0f);
    EXPECT_FLOAT_EQ(float(curve->FieldValue("load").toDouble()), 210000 / unit.k) << "the peak in the test's unit";
    EXPECT_FLOAT_EQ(float(curve->FieldValue("strength").toDouble()), 210000.0f * (1.0f / 22500))
        << "the load in N over the block's area";
    EXPECT_EQ(Set(*job, U("第3块数据"))->RecordCount(), 0) << "a block never run: an empty data set";

    // Building for an unknown code refills the same job, and its info set is then empty.
    const std::shared_ptr<TPrintData> again = test->BuildPrintData(sys().DBData(), QStringLiteral("other"));
    EXPECT_EQ(again, job) << "the test keeps one job and refills it";
    EXPECT_EQ(Set(*again, U("主信息表"))->RecordCount(), 0);
}

TEST_F(PrintData, TheCurveSwitchesDecideWhichCurveSetsThereAre)
{
    const QString code = StoreBlocks(1);
    const struct
    {
        const char* tp10;
        const char* tp11;
        int sets;
    } cases[] = {{"False", "3", 2}, {"True", "0", 2}, {"True", "x", 2}, {"", "3", 2}, {"True", "1", 3}, {"1", "5", 7}};
    for (const auto& c : cases) {
        SetTestParam("TP10", QString::fromLatin1(c.tp10));
        SetTestParam("TP11", QString::fromLatin1(c.tp11));
        EXPECT_EQ(test->BuildPrintData(sys().DBData(), code)->DSList().Count(), c.sets)
            << "TP10 " << c.tp10 << ", TP11 " << c.tp11;
    }
}

TEST_F(PrintData, ABlockWithoutAreaHasStrengthZeroAndItsCurveStill)
{
    const QString code = StoreBlocks(2);
    // Block 1 loses its param row and block 2's area becomes 0. Both curves are still built, with
    // loads but a strength of 0 instead of a division by zero.
    sys().DBData()->ExecSQL(QStringLiteral("DELETE FROM param WHERE bmxh=1"));
    sys().DBData()->ExecSQL(QStringLiteral("UPDATE param SET ss1=0 WHERE bmxh=2"));
    const std::shared_ptr<TPrintData> job = test->BuildPrintData(sys().DBData(), code);
    for (const char* name : {"第1块数据", "第2块数据"}) {
        TDataSet* curve = Set(*job, U(name));
        ASSERT_GT(curve->RecordCount(), 10) << name;
        curve->Last();
        EXPECT_GT(curve->FieldValue("load").toDouble(), 0) << name;
        EXPECT_EQ(curve->FieldValue("strength").toDouble(), 0) << name;
    }
}

TEST_F(PrintData, ACurveIsReadFromItsRowsAndRefusedWhenItsCountPassesItsBytes)
{
    const QString code = StoreBlocks(1);
    IDB* db = sys().DBData();
    // The count the store wrote for a blob of 16 samples.
    const int stored = Value(db, "SELECT \"count\" FROM data").toInt(); // of 16 samples in the blob
    const struct
    {
        const char* update;
        int records; // -1: refused
    } cases[] = {
        {"UPDATE data SET \"count\"=16", 16},
        {"UPDATE data SET \"count\"=17", -1},
        {"UPDATE data SET \"count\"=0", 0},        // no records, not the whole blob
        {"UPDATE data SET \"count\"=-1", -1},
        {"UPDATE data SET \"count\"=1, size=128", 1},
        {"UPDATE data SET \"count\"=2, size=128", -1},
        {"UPDATE data SET size=4", -1},            // a record without time and load
        {"UPDATE data SET size=0", stored},        // no size: 8 bytes
        {"UPDATE data SET data=x'0000'", -1},
    };
    for (const auto& c : cases) {
        // Each case starts from freshly saved rows, so one case's update never carries into the
        // next.
        db->ExecSQL(QStringLiteral("DELETE FROM data"));
        ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());
        db->ExecSQL(QString::fromLatin1(c.update));
        if (c.records >= 0) {
            const auto job = test->BuildPrintData(db, code);
            EXPECT_EQ(Set(*job, U("第1块数据"))->RecordCount(), c.records) << c.update;
            continue;
        }
        try {
            test->BuildPrintData(db, code);
            ADD_FAILURE() << c.update << ": refused expected";
        } catch (const Exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(U("第1块数据: 试验曲线数据"))) << e.what();
        }
    }

    // Two rows of one block: their blobs joined in xh order, the counts added.
    db->ExecSQL(QStringLiteral("DELETE FROM data"));
    ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());
    db->ExecSQL(QStringLiteral("UPDATE data SET \"count\"=16"));
    const std::vector<TTestSample> tail{{100, 5}, {101, 6}};
    // A second row, xh 1, with 2 samples is added after the first row's 16.
    db->ExecSQL(QStringLiteral("INSERT INTO data (\"key\", bm, bmxh, xh, size, \"count\", data) VALUES (?, ?, 1, 1, 8, 2, ?)"),
                {QStringLiteral("LUMO01"), code, TTestStorage::CurveBlob(tail)});
    TDataSet* curve = Set(*test->BuildPrintData(db, code), U("第1块数据"));
    // 16 + 2 = 18 records, the last one with time 101, and xh numbered from 0 across both rows:
    // 17.
    ASSERT_EQ(curve->RecordCount(), 18);
    curve->Last();
    EXPECT_EQ(curve->FieldValue("time").toDouble(), 101);
    EXPECT_EQ(curve->FieldValue("xh").toInt(), 17);
}

// A stored curve of more samples than any block can record (at a 1 ms tick,
// twice the longest run the definition allows) is damaged: refused naming
// its block, before its bytes are read, as a curve cut short is. Here the
// definition lets a run last about 10 minutes (no force to travel to, no
// holds): 1,200,002 samples at most.
TEST_F(PrintData, ACurveLargerThanAnyBlockCanRecordIsRefusedAsDamaged)
{
    // TP11 of 2 makes a block 2 curve set exist.
    SetTestParam("TP10", "True");
    SetTestParam("TP11", "2");
    test->ParamGroup("PROTECT")->GetChildByKey("P00")->SetValue("0.001");
    test->ParamItem("P08")->SetValue("0");
    test->ParamItem("P09")->SetValue("0");
    const QString code = StoreBlocks(2);
    IDB* db = sys().DBData();
    constexpr qint64 kSamples = 1300000; // 10.4 MB
    // 1,300,000 samples of 8 bytes each, above the 1,200,002 limit, with a count that matches, so
    // only the limit refuses it.
    db->ExecSQL(QStringLiteral("UPDATE data SET data=zeroblob(?), \"count\"=? WHERE bmxh=2"), {kSamples * 8, kSamples});
    try {
        test->BuildPrintData(db, code);
        ADD_FAILURE() << "printed";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), U("第2块数据: 试验曲线数据已损坏: 存有1300000个点, 一块试验最多只能记录1200002个点"));
    }
    // Its count alone claiming that many is refused as well.
    db->ExecSQL(QStringLiteral("UPDATE data SET data=zeroblob(128), \"count\"=? WHERE bmxh=2"), {kSamples});
    EXPECT_THROW(test->BuildPrintData(db, code), Exception);
    // A definition that lets the run last long enough takes it.
    test->ParamGroup("PROTECT")->GetChildByKey("P00")->SetValue("2000");
    // With P00 at 2000 the limit no longer refuses the large blob, and the count of 16 decides the
    // records read.
    db->ExecSQL(QStringLiteral("UPDATE data SET data=zeroblob(?), \"count\"=16 WHERE bmxh=2"), {kSamples * 8});
    EXPECT_EQ(Set(*test->BuildPrintData(db, code), U("第2块数据"))->RecordCount(), 16);
}

// A table the report reads that cannot be queried stops the report with
// the name of what could not be read: an empty report is never printed.
TEST_F(PrintData, AQueryThatCannotBeOpenedIsAnErrorAndNothingIsPrinted)
{
    const QString code = StoreBlocks(1);
    const struct
    {
        const char* table;
        const char* error;
    } cases[] = {{"info", "读取主信息表出错!"}, {"param", "读取参数表出错!"}, {"data", "读取试验曲线数据出错!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each table is renamed away in turn, and the build must fail with that table's message.
        sys().DBData()->ExecSQL(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(QLatin1String(c.table)));
        EXPECT_EQ(RaisedText([&] { test->BuildPrintData(sys().DBData(), code); }), U(c.error));

        // Cleared first, so the check after the attempt counts only what this PrintReport
        // produced.
        system->window.reports.clear();
        tmfakes::RecordingRunPanel panel;
        test->SetRunPanel(&panel);
        try {
            // PrintReport throws the same message, and nothing reaches the preview.
            test->PrintReport();
            ADD_FAILURE() << "printed";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), U(c.error));
        }
        EXPECT_EQ(system->window.reports, QStringList()) << "no report previewed or printed";
        test->SetRunPanel(nullptr);
        // The table is renamed back so the next case fails only on its own table; the final count
        // of 5 sets shows all three were restored.
        sys().DBData()->ExecSQL(QStringLiteral("ALTER TABLE gone RENAME TO %1").arg(QLatin1String(c.table)));
    }
    EXPECT_EQ(test->BuildPrintData(sys().DBData(), code)->DSList().Count(), 5);
}

// The report's file is named by the test's key, which comes from the
// definition file: a key that would lead out of test/prt names no report.
TEST_F(PrintData, AKeyLeavingTheReportFolderIsRefused)
{
    const QString code = StoreBlocks(1);
    const QString key = test->GetKey();
    // A key that climbs out of test/prt: building names it in the refusal, and PrintReport throws
    // without previewing.
    test->SetKey(QStringLiteral("../../../../../../tmp/x"));
    EXPECT_EQ(RaisedText([&] { test->BuildPrintData(sys().DBData(), code); }),
              "file name refused: \"../../../../../../tmp/x.fr3\" is no plain file name in "
                  + sys().SysRoot()->AppPath() + "test/prt");
    system->window.reports.clear();
    tmfakes::RecordingRunPanel panel;
    test->SetRunPanel(&panel);
    EXPECT_THROW(test->PrintReport(), Exception);
    EXPECT_EQ(system->window.reports, QStringList()) << "no report previewed or printed";
    test->SetRunPanel(nullptr);
    // The key is put back, so the test object ends as it began.
    test->SetKey(key);
}

// A unit whose factor is not above 0 would print every load as infinite.
TEST_F(PrintData, AUnitFactorOfZeroIsRefused)
{
    const QString code = StoreBlocks(1);
    // A request built by hand, without the test, asking for one curve block.
    TPrintRequest request;
    request.Key = test->GetKey();
    request.Code = code;
    request.CurveBlocks = 1;
    // A factor of zero and a negative factor are both refused as "UNIT ERROR".
    for (double k : {0.0, -1000.0}) {
        request.Unit = {QStringLiteral("kN"), k};
        TPrintData job;
        EXPECT_EQ(RaisedText([&] { BuildPrintData(job, sys().DBData(), request); }), "UNIT ERROR") << k;
    }
    request.Unit = {QStringLiteral("kN"), 1000};
    TPrintData job;
    BuildPrintData(job, sys().DBData(), request);
    // A valid factor gives 2 database sets + 1 curve set = 3.
    EXPECT_EQ(Names(job).size(), 3);
}

TEST_F(PrintData, TheCaptionListsFollowTheDefinitionFile)
{
    // A definition file that does not exist gives empty lists.
    EXPECT_EQ(PrintFieldLists(system->Path("test/xml/NONE.xml")).Info, QStringList()) << "no file: no captions";
    const QString file = system->WriteDefinition(
        [](pugi::xml_node root) {
            // SS turned off drops the shape parameters, GG turned on adds its row, and CP01 with
            // used "False" drops out.
            tmfakes::SetAttr(tmfakes::DefinitionItem(root, "PARAM", "SS"), "used", "0");
            tmfakes::SetAttr(tmfakes::DefinitionItem(root, "PARAM", "GG"), "used", "1");
            tmfakes::SetAttr(tmfakes::DefinitionItem(root, "GROUP", "CP01"), "used", "False");
        },
        QStringLiteral("OTHER.xml"));
    TPrintCaptions captions;
    captions.InfoResult1 = U("力值");
    const TPrintFieldLists lists = PrintFieldLists(file, captions);
    EXPECT_FALSE(lists.Info.contains(U("sp0=形状参数1")));
    // Right after the key and code lines come ZH and then GG.
    EXPECT_EQ(lists.Info.mid(2, 2), QStringList({U("ZH=组号"), U("GG=受压面积(mm²)")}));
    EXPECT_TRUE(lists.Info.contains(U("yxlz=力值"))) << "a test class gives its own result captions";
    EXPECT_EQ(lists.Info.mid(lists.Info.size() - 3),
              QStringList({U("SYY=试验员"), U("CP00=环境温度(℃)"), U("CP02=备注")}));

    const QString noUi = system->WriteDefinition(
        [](pugi::xml_node root) { root.remove_child("UITESTPARAM"); }, QStringLiteral("BARE.xml"));
    // Without the UITESTPARAM element the param list is empty.
    EXPECT_TRUE(PrintFieldLists(noUi).Param.isEmpty());
}

class PrintUnit : public tmfakes::LumoFixture
{
};

TEST_F(PrintUnit, AnUnknownForceUnitStopsOnlyTheCurveSets)
{
    Load([](pugi::xml_node root) {
        // An unknown force unit for S01.
        root.child("SYS").find_child_by_attribute("key", "S01").attribute("value") = "KGF";
    });
    // Building fails as "UNIT ERROR" while curve sets are on; with TP10 off, only the two database
    // sets are built and nothing fails.
    EXPECT_EQ(RaisedText([&] { test->BuildPrintData(sys().DBData(), QStringLiteral("A")); }), "UNIT ERROR");
    test->TestParams()->FindChild("TP10")->SetValue("False");
    EXPECT_EQ(test->BuildPrintData(sys().DBData(), QStringLiteral("A"))->DSList().Count(), 2);
}

TEST_F(PrintData, TheDefaultTemplatePrintsAStoredGroupWithItsCurves)
{
    SetParam("ZH", "2026-118");
    test->ParamGroup("GROUP")->FindChild("SYY")->SetValue(U("张工"));
    const QString code = StoreBlocks(3);
    ASSERT_TRUE(test->Store().CalcAndSaveInfo());
    const std::shared_ptr<TPrintData> job = test->BuildPrintData(sys().DBData(), code);

    QFile file(QStringLiteral(OSTRANA_TEST_PRT "LUMO01.fr3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto source = TReportSource::FromJob(*job);
    // The default template is rendered from the job's data sets. No unknown names and
    // CheckComplete show that every field it names was supplied.
    const TRenderedReport report = TReportRenderer(*source).Render(
        TReportTemplate::Parse(QString::fromUtf8(file.readAll()), QStringLiteral("LUMO01.fr3")),
        QStringLiteral("LUMO01.fr3"));
    EXPECT_EQ(report.unknownNames, QStringList());
    report.CheckComplete();
    EXPECT_EQ(report.curves.size(), 3) << "one curve per block";
    EXPECT_TRUE(report.html.contains(QStringLiteral("2026-118")));
    const QString pdf = system->Path(QStringLiteral("report.pdf"));
    ExportReportPdf(report, pdf);
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A real PDF: it starts with its signature and is larger than 10000 bytes.
    EXPECT_TRUE(written.read(5) == "%PDF-");
    EXPECT_GT(written.size(), 10000);
    // Every value the pages show is text a PDF reader finds, the curves' axis labels too.
    const QString text = pdftext::PdfText(pdf);
    EXPECT_EQ(pdftext::MissingNumbers(report, text), QStringList()) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2026-118")));
    // Its words read as themselves, not with the radicals whose glyphs the font shares.
    EXPECT_EQ(pdftext::MissingWords(text, {U("力值"), U("立方体150"), U("试验日期"), U("受压面积")})
                  .join(' ')
                  .toStdString(),
              "")
        << text.toStdString();
    EXPECT_EQ(pdftext::Radicals(text).toStdString(), "") << text.toStdString();
    // The document name is the test's key joined to the group number by '-'.
    EXPECT_EQ(job->DocumentName, test->GetKey() + QStringLiteral("-2026-118")) << "a PDF named after the test and the group";
    const int pages = ReportPageCount(report);
    EXPECT_GE(pages, 1);
    // Only when OSTRANA_REPORT_OUTPUT is set: the rendered pages and the PDF are copied into that
    // folder, replacing any earlier test-report.pdf.
    if (const QString keep = qEnvironmentVariable("OSTRANA_REPORT_OUTPUT"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        for (int i = 0; i < pages; ++i)
            RenderReportPage(report, i, 100).save(keep + QStringLiteral("/test-report-%1.png").arg(i + 1));
        QFile::remove(keep + QStringLiteral("/test-report.pdf"));
        QFile::copy(pdf, keep + QStringLiteral("/test-report.pdf"));
    }
}

} // namespace
