// A calibration run of channel SP00 as the main program drives it: Vek.so
// loaded by the library's start-up, vek-sim behind UDPDLL.so with a load
// cell that reads 0.5 % high. The run is loaded by its key, its procedure
// panel is asked for by the key the test screen uses, the points are set and
// captured through the panel's commands while the run loads the machine,
// and the stored record is found again through the run's report query.
#include "tests/support/DefinitionFiles.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/VekSimProcess.h"

#include "package/db/DB.h"
#include "package/files/SysFunction.h"
#include "package/intf/ManagerIntf.h"
#include "package/intf/TestIntf.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/registry/SysClock.h"
#include "package/startup/Startup.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kProgram = QStringLiteral(OSTRANA_PROGRAM_DIR);

// The program's clock, which the test may move ahead: the link and vek-sim
// keep real time, while the two seconds the run wants between captures are
// skipped instead of waited.
class SkippingClock : public ISysClock
{
public:
    qint64 skipped = 0;
    qint64 Milliseconds() override { return m_real.Milliseconds() + skipped; }
    void Sleep(qint64 ms) override { m_real.Sleep(ms); }

private:
    TProgramClock m_real;
};

// The procedure panel's point grid: number, check value, shown value, code, error.
enum { kCheck = 1, kShown = 2, kCode = 3, kError = 4 };

class CalibrationUdp : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    fakes::FakeMainWindow window; // puts its recording dialog service in place at the start-up
    fakes::RecordingDialog& dialog = window.dialog;
    std::unique_ptr<VekSimProcess> sim;
    SkippingClock* clock = nullptr;
    ITest* run = nullptr;
    IExportChannel* force = nullptr;

    void SetUp() override
    {
        RenewSys();
        auto owned = std::make_unique<SkippingClock>();
        clock = owned.get();
        sys().SetClock(std::move(owned));
        QDir root(dir.path());
        for (const char* folder : {"device/xml", "device/index", "device/data"})
            ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
        for (const char* name : {"device/Vek.so", "UDPDLL.so", "SysData.mdb", "device/index/Vek.mdb", "device/data/Vek.mdb"})
            ASSERT_TRUE(QFile::copy(kProgram + QString::fromLatin1(name), dir.filePath(QString::fromLatin1(name))))
                << name;
        TSysRootIntfObj::SetProgramFolder(dir.path() + u'/');
        sim = std::make_unique<VekSimProcess>(QStringLiteral(VEK_SIM_PATH),
                                              QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")}
                                                  + SimOptions());
        ASSERT_GT(sim->UdpPort(), 0) << sim->Where().toStdString();
        pugi::xml_document document;
        LoadXMLFile(document, kProgram + QStringLiteral("device/xml/VEK01.xml"));
        document.document_element().child("DEVICESETTINGS").attribute("port").set_value(sim->UdpPort());
        FastTiming(document);
        EditDefinition(document);
        ASSERT_TRUE(SaveXMLFile(document, dir.filePath(QStringLiteral("device/xml/VEK01.xml"))));

        AfterLoadPackage(&window);
        ASSERT_TRUE(sys().SysDB()->Connect(GetAccessStrConn(dir.filePath(QStringLiteral("SysData.mdb")))));
        IDeviceManager* devices = sys().DeviceManager();
        ASSERT_EQ(devices->Count(), 1);
        devices->GetDeviceInfo(0)->SetActivate(true);
        IDevice* device = devices->GetDevice(0);
        ASSERT_TRUE(device);
        ASSERT_TRUE(device->GetConnect()->Connect(QString(), 0, QString()));

        sys().RunTest(QStringLiteral("VEK01@") + Channel());
        run = sys().Test();
        ASSERT_TRUE(run);
        IChannelManager* channels = sys().ChannelManager();
        const int at = channels->IndexOf(QStringLiteral("VEK01.EC0") + Channel().right(1));
        ASSERT_GE(at, 0);
        force = channels->GetItem(at);
        ASSERT_TRUE(force);
    }
    // The channel calibrated ("SP00" or "SP01"), the options of vek-sim, and
    // the changes made to the default definition.
    virtual QString Channel() const { return QStringLiteral("SP00"); }
    virtual QStringList SimOptions() const
    {
        // The cell gives 10.05 counts/N; the controller's table says 10.
        return {QStringLiteral("--counts-per-newton"), QStringLiteral("10.05,1"), QStringLiteral("--set"),
                QStringLiteral("0:CALI=600000:60000,1200000:120000,1800000:180000,2400000:240000,3000000:300000")};
    }
    virtual void EditDefinition(pugi::xml_document&) const {}

    void TearDown() override
    {
        if (sys().Test())
            sys().UnRunTest();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BeforeUnLoadPackage();
        window.dialogReg.Release();
        RenewSys();
        sim.reset();
    }

    // One tick of the main window's timer, after a real pause a little longer
    // than vek-sim's frame period, so each tick sees a new frame.
    void Tick()
    {
        clock->Sleep(60);
        sys().RefreshSampleIndex();
        run->Execute();
        sys().OnTimeManager()->OnTime(nullptr);
    }
    bool TickUntil(const std::function<bool()>& done, int maxTicks = 200)
    {
        for (int i = 0; i < maxTicks && !done(); ++i)
            Tick();
        return done();
    }

    static QAction* Command(QWidget* panel, const char* name)
    {
        return panel->findChild<QAction*>(QString::fromLatin1(name));
    }
    static QStringList Column(QTableWidget* grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << grid->item(row, column)->text();
        return texts;
    }
    // The first column of every row of the query over the record code, on a
    // connection of its own.
    static QStringList Select(const QString& file, const QString& sql, const QString& code)
    {
        QStringList result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("udp-probe"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            query.prepare(sql);
            query.addBindValue(code);
            EXPECT_TRUE(query.exec()) << sql.toStdString();
            while (query.next())
                result << query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("udp-probe"));
        return result;
    }
};

TEST_F(CalibrationUdp, AnAutomaticRunCapturesThreePointsStoresTheRecordAndTheQueryFindsIt)
{
    IUIManager* uis = sys().UIManager();
    const int at = uis->IndexOf(QStringLiteral("VEK01.KDVUITESTPARAM"));
    ASSERT_GE(at, 0);
    IUI* ui = uis->GetItem(at);
    ASSERT_TRUE(ui);
    QWidget* panel = ui->GetControl();
    auto* points = panel->findChild<QTableWidget*>(QStringLiteral("g1"));
    ASSERT_TRUE(points);

    // Automatic mode, entry at 1 kN (over the definition's window of five
    // rising samples, well before the first point, where the first fast
    // step holds), 5 kN/s fast and slow, slowing 1 kN before a point.
    panel->findChild<QComboBox*>(QStringLiteral("pTEST00"))->setCurrentIndex(1);
    for (const auto& [key, value] : {std::pair{"pTEST01", "1"}, {"pTEST02", "5"}, {"pTEST03", "5"}, {"pTEST04", "1"}})
        panel->findChild<QLineEdit*>(QString::fromLatin1(key))->setText(QString::fromLatin1(value));
    while (points->rowCount() > 3)
        Command(panel, "actDelete")->trigger();
    const QStringList checks{QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20")};
    for (int row = 0; row < 3; ++row)
        points->item(row, kCheck)->setText(checks[row]);

    // The operator: the correction of the table offered at the end is
    // cancelled; the query window's list is read.
    QStringList listed;
    ModalDriver operatorAnswers([&](QDialog& window) {
        if (window.objectName() == QStringLiteral("TfrmVekPrintQuery"))
            listed = Column(window.findChild<QTableWidget*>(), 0);
    });
    Command(panel, "actRun")->trigger();
    ASSERT_EQ(sys().TestState(), tsBefore) << dialog.calls.join('\n').toStdString();
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; }))
        << force->CurrValue() << "\n" << window.statusLog.join('\n').toStdString() << dialog.calls.join('\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        const double check = checks[i].toDouble() * 1000;
        ASSERT_TRUE(TickUntil([&] { return force->CurrValue() >= check; })) << "point " << i << " at " << force->CurrValue();
        clock->skipped += 2000;  // the spacing of captures
        Command(panel, "actENTER")->trigger();
        ASSERT_EQ(points->item(i, kCode)->text().isEmpty(), false) << "point " << i;
    }
    EXPECT_EQ(sys().TestState(), tsFinally);
    EXPECT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 5));
    EXPECT_TRUE(dialog.calls.isEmpty()) << dialog.calls.join('\n').toStdString();

    // Shown by the controller's table of 10 counts/N; the code is the cell's
    // 10.05 counts per true newton, so 10 x the shown force of the frame it
    // came with, which may be a few frames newer than the shown value on a
    // busy machine (a code of the other channel, 1 count/N, or an unscaled
    // one is off by a factor of ten or more).
    // Each error is the shown value against the check value.
    for (int i = 0; i < 3; ++i) {
        const double shown = points->item(i, kShown)->text().toDouble();
        const double check = checks[i].toDouble();
        EXPECT_GE(shown, check) << "point " << i;
        EXPECT_LT(shown, check + 5) << "point " << i << ": captured before the next point";
        EXPECT_NEAR(points->item(i, kCode)->text().toDouble() / (shown * 10000), 1, 0.2) << "point " << i;
        EXPECT_NEAR(points->item(i, kError)->text().toDouble(), (shown / check - 1) * 100, 0.006) << "point " << i;
    }

    // The record: its code is the group number the run settled.
    const QString code = panel->findChild<QLineEdit*>(QStringLiteral("pZH"))->text();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_TRUE(run->QueryReport());
    EXPECT_EQ(operatorAnswers.titles, (QStringList{QStringLiteral("修正标定表"), QStringLiteral("报表查询")}));
    EXPECT_EQ(listed, QStringList{code});
    const QString data = dir.filePath(QStringLiteral("data/VEK01@SP00.mdb"));
    QStringList rows;
    for (int i = 0; i < 3; ++i)
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(i + 1)
                    .arg(checks[i], points->item(i, kShown)->text(), points->item(i, kCode)->text(),
                         points->item(i, kError)->text());
    EXPECT_EQ(Select(data, QStringLiteral("SELECT bmxh || '|' || p00 || '|' || p01 || '|' || p02 || '|' || p03 "
                                          "FROM param WHERE bm = ? ORDER BY bmxh"),
                     code),
              rows);
    EXPECT_EQ(Select(data, QStringLiteral("SELECT bm FROM data WHERE bm = ?"), code), QStringList{code})
        << "the load curve";
}

} // namespace

// The default installation's machine: a specimen breaks at 250 kN when a test
// loads it to failure, but a calibration takes its proving device to every
// check point of the channel, its full scale included. The speeds are the
// test's own (and the 3000 kN channel's valve limit raised in the controller
// and the definition alike, so that nothing needs reconciling): the points
// are the default definition's.
class DefaultMachineCalibration : public CalibrationUdp, public ::testing::WithParamInterface<const char*>
{
protected:
    QString Channel() const override { return QString::fromLatin1(GetParam()); }
    QStringList SimOptions() const override
    {
        return DefaultInstallationSimOptions() << QStringLiteral("--set") << QStringLiteral("1:MaxValve=150000");
    }
    void EditDefinition(pugi::xml_document& document) const override
    {
        NodeByKeys(document, QStringLiteral("SAMPLELIST/SP01/CTRL/CTRL00")).attribute("value").set_value("150000");
        NodeByKeys(document, QStringLiteral("SAMPLELIST/SP00/PROTECT/P01")).attribute("value").set_value("150");
        NodeByKeys(document, QStringLiteral("SAMPLELIST/SP01/PROTECT/P01")).attribute("value").set_value("1500");
    }
};

TEST_P(DefaultMachineCalibration, ReachesEveryCheckPointOfTheChannel)
{
    ASSERT_TRUE(SimOptions().contains(QStringLiteral("--failure-load"))) << "the default machine breaks specimens";
    IUIManager* uis = sys().UIManager();
    IUI* ui = uis->GetItem(uis->IndexOf(QStringLiteral("VEK01.KDVUITESTPARAM")));
    ASSERT_TRUE(ui);
    QWidget* panel = ui->GetControl();
    auto* points = panel->findChild<QTableWidget*>(QStringLiteral("g1"));
    ASSERT_TRUE(points);
    const bool big = Channel() == QLatin1String("SP01");
    EXPECT_EQ(Column(points, kCheck), big ? QStringList({"600", "1200", "1800", "2400", "3000"})
                                          : QStringList({"60", "120", "180", "240", "300"}))
        << "the points of the default definition";

    // Automatic mode (kN, kN/s): fast enough to pass the failure load in a
    // few ticks, slow enough for the entry's five rising samples before the
    // first point.
    panel->findChild<QComboBox*>(QStringLiteral("pTEST00"))->setCurrentIndex(1);
    const QStringList settings = big ? QStringList{"10", "1000", "200", "50"} : QStringList{"1", "100", "20", "5"};
    for (int i = 0; i < 4; ++i)
        panel->findChild<QLineEdit*>(QStringLiteral("pTEST0%1").arg(i + 1))->setText(settings[i]);

    ModalDriver operatorAnswers;
    Command(panel, "actRun")->trigger();
    ASSERT_EQ(sys().TestState(), tsBefore) << dialog.calls.join('\n').toStdString();
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; })) << force->CurrValue();
    for (int i = 0; i < points->rowCount(); ++i) {
        const double check = points->item(i, kCheck)->text().toDouble() * 1000;
        ASSERT_TRUE(TickUntil([&] { return force->CurrValue() >= check; }))
            << "point " << i + 1 << " not reached: the force is " << force->CurrValue();
        clock->skipped += 2000;  // the spacing of captures
        Command(panel, "actENTER")->trigger();
        ASSERT_FALSE(points->item(i, kCode)->text().isEmpty()) << "point " << i + 1;
    }
    EXPECT_EQ(sys().TestState(), tsFinally) << "every point captured";
    EXPECT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 5));
    EXPECT_EQ(operatorAnswers.titles, QStringList{QStringLiteral("修正标定表")});
    EXPECT_TRUE(dialog.calls.isEmpty()) << dialog.calls.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothChannels, DefaultMachineCalibration, ::testing::Values("SP00", "SP01"));
