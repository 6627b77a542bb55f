// The records of a calibration: the channel's pair of files made from the
// device type's templates, a run's parameters, point rows and curve stored
// under its record code, the code settled before a run, the query by group
// number and date, and the delete from both files.
#include "tests/device/calibration/CalibrationFixture.h"

#include "plugins/device/model/VekClass.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <QDateTime>
#include <QFileInfo>

#include <cstring>

namespace {

using Values = std::vector<std::pair<QString, QString>>;

// Mode "1" with TEST21 "0"; most tests open their run with these values.
const Values kAuto{{QStringLiteral("TEST00"), QStringLiteral("1")}, {QStringLiteral("TEST21"), QStringLiteral("0")}};
// Points in kN; CalibrateTo multiplies each by 1000 to load to it in N.
const QStringList kPoints{QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("60")};

class CalibrationRecords : public CalibrationFixture
{
protected:
    // The channel's own pair of files, named by its key VEK01@SP00 under index and data.
    QString IndexFile() const { return programFolder.filePath(QStringLiteral("index/VEK01@SP00.mdb")); }
    QString DataFile() const { return programFolder.filePath(QStringLiteral("data/VEK01@SP00.mdb")); }

    // A run to the points, each captured 2 s after the force reached it.
    void CalibrateTo(int captured)
    {
        ASSERT_TRUE(run->Run());
        ASSERT_TRUE(TickUntil(tsTest));
        for (int i = 0; i < captured; ++i) {
            ASSERT_TRUE(LoadUntil(kPoints[i].toDouble() * 1000));
            for (int t = 0; t < 20; ++t)
                RunTick();
            run->CaliRun().Capture();
        }
        // Capturing fewer points than the table holds leaves the run going, so Stop ends it; a
        // full run ends by itself.
        if (captured < kPoints.size())
            run->Stop();
        ASSERT_TRUE(TickUntil(tsNone, 3));
    }

    // The first column of every row of the query, on a connection of its own.
    static QStringList Column(const QString& file, const QString& sql)
    {
        QStringList result;
        {
            // The inner block destroys db and query before removeDatabase, which Qt warns about
            // while the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("records-probe"));
            db.setDatabaseName(file);
            // EXPECT rather than ASSERT, because gtest's ASSERT cannot return from a function that
            // returns a value.
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
            while (query.next())
                result << query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("records-probe"));
        return result;
    }
};

TEST_F(CalibrationRecords, ARunIsStoredUnderItsCodeInBothFiles)
{
    // OpenRun alone creates both files from the device type's templates, before any run.
    OpenRun(TSimOptions(), kAuto, kPoints);
    EXPECT_TRUE(QFileInfo::exists(IndexFile()));
    EXPECT_TRUE(QFileInfo::exists(DataFile()));
    CalibrateTo(3);
    // One finished run saves exactly one record.
    EXPECT_EQ(run->CaliRun().SavedRecords(), 1);

    const QString code = run->Procedure().GroupNumber;
    EXPECT_EQ(code.size(), 14);  // the time: the group number was left empty
    for (const QString& file : {IndexFile(), DataFile()}) {
        // The info row is the same in both files, with the record code in both the bm and zh
        // columns.
        EXPECT_EQ(Column(file, QStringLiteral("SELECT [key] || '|' || bm || '|' || zh || '|' || p00 || '|' || p02 FROM info")),
                  QStringList{QStringLiteral("VEK01@SP00|%1|%1|1|10").arg(code)});
    }
    const auto rows = run->Procedure().Rows();
    // The param rows are numbered from 1 in bmxh and carry the procedure rows' check, measured,
    // code and error in that order.
    EXPECT_EQ(Column(DataFile(), QStringLiteral("SELECT bmxh || '|' || p00 || '|' || p01 || '|' || p02 || '|' || p03 "
                                                "FROM param ORDER BY bmxh")),
              (QStringList{QStringLiteral("1|20|%1|%2|%3").arg(rows[0].Measured, rows[0].Code, rows[0].Error),
                           QStringLiteral("2|40|%1|%2|%3").arg(rows[1].Measured, rows[1].Code, rows[1].Error),
                           QStringLiteral("3|60|%1|%2|%3").arg(rows[2].Measured, rows[2].Code, rows[2].Error)}));

    const std::vector<TTestData> curve = run->Store().Curve(sys().DBData(), code);
    const std::vector<TTestData> samples = run->CaliRun().StoredSamples();
    ASSERT_EQ(curve.size(), samples.size());
    // More than ten samples, so the comparison covers a real curve.
    ASSERT_GT(curve.size(), 10u);
    // A byte-for-byte compare: every field of every sample comes back from the data file
    // unchanged.
    EXPECT_EQ(std::memcmp(curve.data(), samples.data(), curve.size() * sizeof(TTestData)), 0);
}

TEST_F(CalibrationRecords, AStoppedRunKeepsWhatWasCaptured)
{
    OpenRun(TSimOptions(), kAuto, kPoints);
    CalibrateTo(2);
    // The run was stopped after two captures, so only two param rows are stored.
    EXPECT_EQ(Column(DataFile(), QStringLiteral("SELECT COUNT(*) FROM param")), QStringList{QStringLiteral("2")});
}

TEST_F(CalibrationRecords, AnExistingCodeIsNeverOverwritten)
{
    OpenRun(TSimOptions(), kAuto, kPoints);
    run->Procedure().GroupNumber = QStringLiteral("G'1");  // a quote travels as a value
    // A code that no record uses yet is kept as it is.
    ASSERT_TRUE(run->PrepareRecord(true));
    EXPECT_EQ(run->Procedure().GroupNumber, QStringLiteral("G'1"));
    // Now G'1 exists, so PrepareRecord must switch to a fresh code that no record uses.
    run->Store().SaveInfo(QStringLiteral("G'1"), {});
    ASSERT_TRUE(run->PrepareRecord(true));
    const QString code = run->Procedure().GroupNumber;
    EXPECT_TRUE(code.size() == 14 || code.size() == 36) << code.toStdString();
    EXPECT_FALSE(run->Store().RecordExists(code));

    // Sized to the procedure's maximum point count; only row 0 is filled.
    std::array<TCheckData, TVekProcedure::kMaxPoints> rows{};
    rows[0] = {QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("20.1"), QStringLiteral("201000"),
               QStringLiteral("0.50")};
    // The first param save under G'1 succeeds, and the second under the same code returns false.
    EXPECT_TRUE(run->Store().SaveParam(QStringLiteral("G'1"), rows));
    EXPECT_FALSE(run->Store().SaveParam(QStringLiteral("G'1"), rows));
}

TEST_F(CalibrationRecords, QueryByGroupAndDateThenDelete)
{
    OpenRun(TSimOptions(), kAuto, kPoints);
    TVekRecordStore& store = run->Store();
    // Three records with empty info and curves, all saved today.
    for (const char* code : {"A1", "A2", "B1"}) {
        store.SaveInfo(QString::fromLatin1(code), {});
        store.SaveCurve(QString::fromLatin1(code), {});
    }
    const QDate today = QDate::currentDate();
    const auto codes = [](const std::vector<TVekRecordStore::TRecordRow>& rows) {
        QStringList list;
        for (const auto& row : rows)
            list << row.Code;
        list.sort();
        return list;
    };
    // With both dates set to today, all three records match; with group numbers A2 and B1, only
    // those two match.
    EXPECT_EQ(codes(store.Query({}, {}, today, today)), (QStringList{"A1", "A2", "B1"}));
    EXPECT_EQ(codes(store.Query(QStringLiteral("A2"), QStringLiteral("B1"), today, today)), (QStringList{"A2", "B1"}));
    EXPECT_TRUE(store.Query({}, {}, today.addDays(-2), today.addDays(-1)).empty());
    // Null dates put no bound on the date.
    EXPECT_EQ(codes(store.Query({}, {}, QDate(), QDate())).size(), 3);

    // DeleteRecord removes the code from the info table of the index file and from the data table
    // of the data file.
    store.DeleteRecord(QStringLiteral("A2"));
    EXPECT_EQ(codes(store.Query({}, {}, QDate(), QDate())), (QStringList{"A1", "B1"}));
    EXPECT_EQ(Column(IndexFile(), QStringLiteral("SELECT bm FROM info ORDER BY bm")), (QStringList{"A1", "B1"}));
    EXPECT_EQ(Column(DataFile(), QStringLiteral("SELECT bm FROM data ORDER BY bm")), (QStringList{"A1", "B1"}));
}

TEST_F(CalibrationRecords, AMissingTemplateRefusesTheRun)
{
    // Removes the device type's index template, so the channel's index file cannot be created when
    // the device opens.
    QFile::remove(programFolder.filePath(QStringLiteral("device/index/") + QFileInfo(GetDeviceTypeKey()).completeBaseName()
                                         + QStringLiteral(".mdb")));
    Open(TSimOptions());
    try {
        device->GetTest(QStringLiteral("VEK01@SP00"));
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("试验索引文件无法创建!"));
    }
    EXPECT_EQ(device->CalibrationRun(), nullptr);
}

// A damaged template (other bytes) that a missing file is copied from: the
// opening names the template as the damaged file and keeps no copy, so the
// template once mended serves the next opening; a damaged file that was
// there before is named itself and left alone.
TEST_F(CalibrationRecords, ADamagedTemplateIsNamedAndItsCopyIsNotKept)
{
    // The template's name is the base name of the device type key plus ".mdb", and it sits under
    // both device/index and device/data.
    const QString typeFile = QFileInfo(GetDeviceTypeKey()).completeBaseName() + QStringLiteral(".mdb");
    const QString indexTemplate = programFolder.filePath(QStringLiteral("device/index/") + typeFile);
    const QString dataTemplate = programFolder.filePath(QStringLiteral("device/data/") + typeFile);
    const QByteArray garbage = QByteArray("no database here, only other bytes. ").repeated(100);
    const auto replace = [](const QString& file, const QByteArray& bytes) {
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(out.write(bytes), bytes.size());
    };
    const auto read = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    // The intact template bytes are kept so that each stage can mend a template again.
    const QByteArray goodIndex = read(indexTemplate);
    const QByteArray goodData = read(dataTemplate);
    ASSERT_FALSE(goodIndex.isEmpty());
    ASSERT_FALSE(goodData.isEmpty());
    Open(TSimOptions());
    // Returns the exception's message, or "loaded" when GetTest succeeds.
    const auto failure = [this]() {
        try {
            device->GetTest(QStringLiteral("VEK01@SP00"));
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("loaded");
    };

    // Stage one: the damaged index template is named, and no channel index file is left behind.
    replace(indexTemplate, garbage);
    QString message = failure();
    EXPECT_TRUE(message.startsWith(QStringLiteral("连接试验索引文件失败! %1: 文件已损坏 (").arg(indexTemplate))) << qPrintable(message);
    EXPECT_FALSE(QFileInfo::exists(IndexFile())) << "no copy of the damaged template is left";

    // Stage two: with the index template mended, the index copy is made and the damaged data
    // template is named next.
    replace(indexTemplate, goodIndex);
    replace(dataTemplate, garbage);
    message = failure();
    EXPECT_TRUE(message.startsWith(QStringLiteral("连接试验文件失败! %1: 文件已损坏 (").arg(dataTemplate))) << qPrintable(message);
    EXPECT_FALSE(QFileInfo::exists(DataFile())) << "no copy of the damaged template is left";
    EXPECT_TRUE(QFileInfo(IndexFile()).isFile()) << "copied from the mended template";

    // Stage three: both templates are good, but the channel's existing data file is damaged, so
    // that file is named and its bytes stay as they were.
    replace(dataTemplate, goodData);
    replace(DataFile(), garbage);
    message = failure();
    EXPECT_TRUE(message.startsWith(QStringLiteral("连接试验文件失败! %1: 文件已损坏 (").arg(DataFile()))) << qPrintable(message);
    EXPECT_EQ(read(DataFile()), garbage) << "a file that was there is the channel's own and stays";

    // Once the damaged file is removed, the next opening copies from the mended template and
    // creates the run.
    ASSERT_TRUE(QFile::remove(DataFile()));
    EXPECT_EQ(failure(), QStringLiteral("loaded"));
    EXPECT_TRUE(QFileInfo(DataFile()).isFile()) << "copied from the mended template";
    EXPECT_NE(device->CalibrationRun(), nullptr);
}

} // namespace
