// The per-test storage of a loaded elastic-modulus test against its real
// SQLite databases: the record code, the rows of a block and a group, the
// stored curve, the group result with its marks and the deletion of the
// last block.
#include "tests/testmethod/StorageFixture.h"

#include "plugins/testmethod/common/storage/TestStorage.h"

#include "package/db/DataSet.h"
#include "package/registry/SysException.h"

#include <QRegularExpression>

using namespace TestMethod;

using tmfakes::StorageFixture;

namespace {
// Gives the cases below a fixture name of their own; it adds nothing to StorageFixture.
class Storage : public StorageFixture
{
};

// The fixed part of each failure, without the cause that follows it.
QStringList Heads(const QStringList& failures)
{
    // Keeps each failure's text up to its first space, so "Info数据保存失败! <cause>" becomes
    // "Info数据保存失败!" and the cases can compare the fixed heads while the causes vary; a failure
    // with no space is kept whole.
    QStringList heads;
    for (const QString& failure : failures)
        heads << failure.section(QLatin1Char(' '), 0, 0);
    return heads;
}
} // namespace

// The record code is built from the key parameters joined by '@'; with ZH "A12" and SS "立方体100" it
// is "A12@S100".
TEST_F(Storage, TheRecordCodeJoinsTheKeyParameters)
{
    SetParam("ZH", "A12");
    SetParam("SS", QString::fromUtf8("立方体100"));
    EXPECT_EQ(test->Store().GroupPrimaryKey(), "A12@S100");
    // An empty value drops both its part and the separator that would follow it.
    SetParam("ZH", "");
    EXPECT_EQ(test->Store().GroupPrimaryKey(), "S100") << "no leading @ after an empty first value";
}

TEST_F(Storage, ABlockIsStoredInBothDatabasesWithItsCurveCutAfterThePeak)
{
    // The quotes, semicolon and comment marker would break an SQL text the value was pasted into;
    // GroupExists finding the code afterwards shows it was written and matched as a plain value.
    SetParam("ZH", "O'Brien\"; DROP TABLE info; --");
    FinishBlock("13.3", "30500");
    // An empty list means every database write of the block succeeded.
    EXPECT_EQ(test->Store().SaveBlockRecords(), QStringList());
    const QString code = test->Store().GroupPrimaryKey();
    EXPECT_TRUE(test->Store().GroupExists(code)) << "a hostile group number is only a value";
    EXPECT_FALSE(test->Store().GroupExists(QStringLiteral("other")));

    // The index and the data database each get their own info row with the same fields.
    for (IDB* db : {sys().DBIndex(), sys().DBData()}) {
        TDataSet info;
        info.SetSQL(QStringLiteral("SELECT * FROM info"));
        db->OpenSQL(&info);
        ASSERT_EQ(info.RecordCount(), 1);
        info.First();
        EXPECT_EQ(info.FieldValue("key").toString(), "LUMO01");
        EXPECT_EQ(info.FieldValue("bm").toString(), code);
        EXPECT_EQ(info.FieldValue("ss").toString(), QString::fromUtf8("立方体150"));
        EXPECT_EQ(info.FieldValue("sp0").toString(), "150");
        EXPECT_DOUBLE_EQ(info.FieldValue("ss1").toDouble(), 22500);
        // sd1 is the loading rate in N/s: 0.5 MPa/s times the 22500 mm² area in ss1 (150 × 150,
        // from sp0) gives 11250.
        EXPECT_DOUBLE_EQ(info.FieldValue("sd1").toDouble(), 11250) << "0.5 MPa/s over the area";
        EXPECT_EQ(info.FieldValue("ks1").toInt(), 3);
        EXPECT_EQ(info.FieldValue("p04").toString(), "150");
        EXPECT_EQ(info.FieldValue("syks").toInt(), 1);
        EXPECT_EQ(info.FieldValue("yxqd").toString(), "");
        EXPECT_EQ(info.FieldValue("cp00").toString(), "20");
        // Only the date-time prefix is checked, since the test date is the moment the row was
        // stored.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"))
                        .match(info.FieldValue("syrq").toString())
                        .hasMatch());
    }
    TDataSet param;
    param.SetSQL(QStringLiteral("SELECT * FROM param"));
    sys().DBData()->OpenSQL(&param);
    ASSERT_EQ(param.RecordCount(), 1);
    param.First();
    // Block numbers start at 1 within a group.
    EXPECT_EQ(param.FieldValue("bmxh").toInt(), 1);
    EXPECT_EQ(param.FieldValue("yxlz").toString(), "13.3");
    EXPECT_EQ(param.FieldValue("yxqd").toString(), "30500");

    // RC01 40 %, peak 200 kN: the curve ends before the first load below
    // 120 kN after the peak (the 3rd falling sample, 110 kN); the blob keeps all 16.
    const TTestStorage storage(sys().DBIndex(), sys().DBData());
    // The curve is read by test key, group code and block number.
    const std::vector<TTestSample> curve = storage.ReadCurve("LUMO01", code, 1);
    // Samples 0 to 12 are kept: the peak is index 10, then 140 kN at index 12; the next falling
    // sample, 110 kN, is below 60 % of 200 kN and is cut.
    ASSERT_EQ(curve.size(), 13u);
    EXPECT_FLOAT_EQ(curve[10].Load, 200000);
    EXPECT_FLOAT_EQ(curve[12].Load, 140000);
    // The blob holds all 16 offered samples at 8 bytes each (a time and a load, both 4-byte
    // singles), although the curve read back stops at 13.
    EXPECT_EQ(Value(sys().DBData(), "SELECT length(data) FROM data").toInt(), 16 * 8);
    EXPECT_EQ(Value(sys().DBData(), "SELECT size FROM data").toInt(), 8);
}

TEST_F(Storage, TheCurveBlobIsLittleEndianSinglesAndACountBeyondItIsRefused)
{
    // Each sample is stored as its time then its load, 4 bytes each, so two samples make 16 bytes.
    const std::vector<TTestSample> samples{{0.5f, 1000}, {1, -2.25f}};
    const QByteArray blob = TTestStorage::CurveBlob(samples);
    ASSERT_EQ(blob.size(), 16);
    EXPECT_EQ(blob.left(4).toHex(), "0000003f") << "0.5 as a little-endian single";
    EXPECT_EQ(blob.mid(4, 4).toHex(), "00007a44") << "1000";
    EXPECT_EQ(TTestStorage::CurveSamples(blob, 2)[1].Load, -2.25f);
    // A count of 3 needs 24 bytes but the blob has 16, so it throws instead of reading past the
    // end.
    EXPECT_THROW(TTestStorage::CurveSamples(blob, 3), Exception);
    // Fifteen bytes hold one whole sample and part of another; asking for 2 must throw, not read a
    // partial load.
    EXPECT_THROW(TTestStorage::CurveSamples(blob.left(15), 2), Exception) << "a torn last sample";

    FinishBlock("1", "1");
    ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());
    // Raising the stored count to 17, one past the 16 samples in the blob, checks that ReadCurve
    // runs the same length check on stored rows.
    sys().DBData()->ExecSQL(QStringLiteral("UPDATE data SET \"count\"=17"));
    const TTestStorage storage(sys().DBIndex(), sys().DBData());
    // try/catch rather than EXPECT_THROW so the message can be checked for the bad count.
    try {
        storage.ReadCurve("LUMO01", test->Store().GroupPrimaryKey(), 1);
        FAIL() << "a count beyond the blob must be refused";
    } catch (const Exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("17")) << e.what();
    }
}

TEST_F(Storage, AKeyWithoutAColumnGetsOneAndAKeyThatIsNoIdentifierIsRefused)
{
    TParamAttrItem* params = test->ParamGroup("PARAM");
    // A key that has no column yet; saving the block must add a p10 column to both the param and
    // the info tables.
    TParamAttrItem* added = params->Append("P10");
    added->SetValue("new");
    FinishBlock("1", "1");
    EXPECT_EQ(test->Store().SaveBlockRecords(), QStringList());
    EXPECT_EQ(Value(sys().DBData(), "SELECT p10 FROM param").toString(), "new");
    EXPECT_EQ(Value(sys().DBIndex(), "SELECT p10 FROM info").toString(), "new");

    // A key that is not an identifier must be refused, not pasted into the column definition.
    added->SetKey("p10\" TEXT); DROP TABLE data; --");
    FinishBlock("2", "2");
    const QStringList failures = test->Store().SaveBlockRecords();
    // All three writes of the block fail, reported in the order Info, Param, Data.
    EXPECT_EQ(Heads(failures), QStringList({QString::fromUtf8("Info数据保存失败!"), QString::fromUtf8("Param数据保存失败!"),
                                            QString::fromUtf8("Data数据保存失败!")}))
        << "a definition with such a key stores no row of a block";
    for (const QString& failure : failures)
        EXPECT_TRUE(failure.contains(QStringLiteral("P10"), Qt::CaseInsensitive)) << "with its cause: " << qPrintable(failure);
    // The data table survives, and it and param hold only the first block's row.
    EXPECT_EQ(Count(sys().DBData(), "data"), 1) << "the table is there";
    EXPECT_EQ(Count(sys().DBData(), "param"), 1);
    // syks is still 1, so the info row's update for block 2 was rolled back along with the rest.
    EXPECT_EQ(Value(sys().DBData(), "SELECT syks FROM info").toInt(), 1) << "the info edit was rolled back too";
}

TEST_F(Storage, AFailingWriteLeavesNoneOfTheBlocksRows)
{
    FinishBlock("1", "30");
    // Without the data table the curve write fails after the info and param rows are written; the
    // counts below show those rows are rolled back too.
    sys().DBData()->ExecSQL(QStringLiteral("DROP TABLE data"));
    const QStringList failures = test->Store().SaveBlockRecords();
    EXPECT_EQ(Heads(failures), QStringList({QString::fromUtf8("Data数据保存失败!")}));
    ASSERT_EQ(failures.size(), 1);
    // The failure names the data file's full path followed by ": " and the cause.
    EXPECT_TRUE(failures[0].contains(system->Path(QStringLiteral("data/LUMO01.mdb")) + QStringLiteral(": ")))
        << "the file named: " << qPrintable(failures[0]);
    EXPECT_EQ(Count(sys().DBData(), "info"), 0);
    EXPECT_EQ(Count(sys().DBData(), "param"), 0);
    EXPECT_EQ(Count(sys().DBIndex(), "info"), 0) << "the index database commits only with the data database";
}

TEST_F(Storage, TheGroupResultIsStoredWithItsExclusionMarks)
{
    // Under rule R12, the results 5, 10 and 15 give an invalid group result, and block 1 is stored
    // with the "*" exclusion mark.
    test->ParamGroup("RESULT")->SetValue("R12");
    for (const char* t : {"5", "10", "15"}) {
        FinishBlock("1", QString::fromLatin1(t));
        ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());
    }
    ASSERT_TRUE(test->Store().CalcAndSaveInfo());
    EXPECT_EQ(test->GroupText2(), QString::fromUtf8("结果无效"));
    for (IDB* db : {sys().DBIndex(), sys().DBData()}) {
        EXPECT_EQ(Value(db, "SELECT yxqd FROM info").toString(), QString::fromUtf8("结果无效"));
        EXPECT_EQ(Value(db, "SELECT syks FROM info").toInt(), 3);
    }
    EXPECT_EQ(Value(sys().DBData(), "SELECT yxqd FROM param WHERE bmxh=1").toString(), "*5");
    EXPECT_EQ(Value(sys().DBData(), "SELECT yxqd FROM param WHERE bmxh=2").toString(), "10");

    test->ParamGroup("RESULT")->SetValue("R01");
    // Block results are changed directly through the probe, so the group is recomputed without
    // storing new blocks.
    probe->BlockData(0).Text2 = "30";
    probe->BlockData(1).Text2 = "34";
    probe->BlockData(2).Text2 = "36";
    // Under R01, 30, 34 and 36 leave no block out, so the group result is their mean, 33.
    ASSERT_TRUE(test->Store().CalcAndSaveInfo());
    EXPECT_EQ(Value(sys().DBData(), "SELECT yxqd FROM info").toString(), "33");
    EXPECT_EQ(Value(sys().DBIndex(), "SELECT yxqd FROM info").toString(), "33");
    EXPECT_EQ(Value(sys().DBData(), "SELECT yxqd FROM param WHERE bmxh=1").toString(), "30")
        << "the block the first result left out counts in this one: its mark goes";
}

TEST_F(Storage, DeletingTheLastBlockAsksAndTheOnlyBlockTakesTheGroupRow)
{
    FinishBlock("1", "30");
    ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());
    FinishBlock("2", "31");
    ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());

    // The queued "no" answers the confirmation, so nothing is deleted.
    dialog().answers.push_back(false);
    EXPECT_FALSE(test->Store().DeleteLastBlock());
    EXPECT_EQ(test->BlockCount(), 2);
    EXPECT_TRUE(dialog().calls.last().contains(QString::fromUtf8("确定删除第2块试验数据?")));

    // No answer is queued this time, and the delete goes through: block 2's param and curve rows
    // go and syks drops to 1.
    EXPECT_TRUE(test->Store().DeleteLastBlock());
    EXPECT_EQ(test->BlockCount(), 1);
    EXPECT_EQ(Count(sys().DBData(), "param"), 1);
    EXPECT_EQ(Count(sys().DBData(), "data"), 1);
    EXPECT_EQ(Value(sys().DBIndex(), "SELECT syks FROM info").toInt(), 1);

    // Deleting the only block also removes the group's info row from both databases.
    EXPECT_TRUE(test->Store().DeleteLastBlock());
    EXPECT_EQ(test->BlockCount(), 0);
    EXPECT_EQ(Count(sys().DBData(), "info"), 0);
    EXPECT_EQ(Count(sys().DBIndex(), "info"), 0);
    EXPECT_EQ(Count(sys().DBData(), "param"), 0);
    EXPECT_FALSE(test->Store().DeleteLastBlock()) << "no block left";
}
