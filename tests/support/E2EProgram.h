#pragma once

// The main program end to end: the shell fixture's scratch program folder
// with the files a case names copied from the built program folder, the
// default device definition pointed at a vek-sim started for the case
// (UDPDLL.so), the administrator logged in without a dialog, and the main
// window's own timer ticking every 20 ms in the event loop while a case waits.

#include "tests/support/AppTime.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/VekSimProcess.h"

#include "package/files/PackedXml.h"
#include "package/startup/QueryManagers.h"
#include "package/ui/QtChartView.h"
#include "package/ui/TfrmAxisChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QtCharts/QChartView>

#include <algorithm>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>

#include "tests/support/Utf8Text.h"

namespace e2etest {

using ::U;

// A parameter item of a test definition: UITESTPARAM/<group>/<key>.
inline pugi::xml_node Item(pugi::xml_node root, const char* group, const char* key)
{
    return root.child("UITESTPARAM").find_child_by_attribute("key", group).find_child_by_attribute("key", key);
}

inline void Set(pugi::xml_node node, const char* value)
{
    node.attribute("value").set_value(value);
}

class E2EProgram : public shelltest::ShellTest
{
protected:
    // What VEK01 is made from: the packed definition the build put into the
    // program folder, or this source tree's plain one (the program folder
    // keeps the definition it was first built with).
    enum class DeviceDefinition { Built, Source };

    // The files (paths in the program folder) copied, their folders made;
    // vek-sim started as the default installation's machine, but with a
    // specimen that breaks at 150 kN and a frame every 20 ms, and the further
    // options given (a later option overrides an earlier one); VEK01 pointed
    // at it, its contact lost after six seconds; the administrator logged in
    // at start-up; the main window's tick 20 ms.
    void SetUpProgram(std::initializer_list<const char*> files, const QStringList& simOptions = {},
                      DeviceDefinition from = DeviceDefinition::Built)
    {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(CopyProgramFiles(files));
        // The default installation's machine, its specimens breaking sooner.
        ASSERT_NO_FATAL_FAILURE(StartSim(QStringList{"--rate-ms", "20"} + DefaultInstallationSimOptions()
                                         + QStringList{"--failure-load", "150000", "--fall-time", "0.1"}
                                         + simOptions));
        // A controller silent for about six seconds counts as lost (ten by default;
        // starting a block holds the link for about three).
        ASSERT_NO_FATAL_FAILURE(PointDeviceAt(sim->UdpPort(), from, 6000));
        AutoLogin();
        ASSERT_NO_FATAL_FAILURE(SetTick("0.02"));
    }
    // vek-sim started with the options on a free UDP port of the loopback.
    void StartSim(const QStringList& options)
    {
        sim = std::make_unique<VekSimProcess>(QStringLiteral(VEK_SIM_PATH),
                                              QStringList{"--udp", "127.0.0.1:0"} + options);
        ASSERT_GT(sim->UdpPort(), 0) << sim->Where().toStdString();
    }
    // VEK01 of the scratch folder made from the definition, its port set;
    // with lostMs, its contact lost after lostMs of silence (DS15).
    void PointDeviceAt(int port, DeviceDefinition from = DeviceDefinition::Built, int lostMs = 0)
    {
        pugi::xml_document device;
        if (from == DeviceDefinition::Built)
            ASSERT_TRUE(LoadXMLFile(device, QStringLiteral(OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml")));
        else
            ASSERT_TRUE(device.load_file(OSTRANA_DEFAULT_DEVICE));
        pugi::xml_node settings = device.document_element().child("DEVICESETTINGS");
        settings.attribute("port").set_value(port);
        if (lostMs > 0)
            settings.find_child_by_attribute("key", "DS15").attribute("value").set_value(lostMs);
        ASSERT_TRUE(SaveXMLFile(device, Path("device/xml/VEK01.xml")));
    }
    // The files (paths in the program folder) copied from the built program
    // folder into the scratch one, their folders made.
    void CopyProgramFiles(std::initializer_list<const char*> files)
    {
        QDir root(Path(QString()));
        for (const char* name : files) {
            const QString file = QString::fromLatin1(name);
            ASSERT_TRUE(root.mkpath(QFileInfo(file).path())) << name;
            ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/") + file, Path(file))) << name;
        }
    }
    void TearDown() override
    {
        CloseOwnPanel();
        ShellTest::TearDown();
        // The panels closed above and by the screen go once control returns
        // to an event loop, which a test never reaches: they go here, so the
        // next case in this process finds only its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        appTime.reset();
        sim.reset();
    }
    // The main window's start-up (no message on the way), with the clock
    // channel when the display manager has none.
    void StartProgram()
    {
        Window().FormCreate();
        EXPECT_EQ(dialog.calls, QStringList());
        if (sys().ChannelManager()->IndexOf(QStringLiteral("APP.TIME")) < 0)
            appTime = std::make_unique<AppTime>();
    }
    // The results of the run panel: of the panel given (the one the test
    // screen shows), else of one made here for the test's panel key.
    void UseRunPanel(QWidget* panel, const QString& testKey)
    {
        if (!panel) {
            IUIManager* manager = sys().UIManager();
            const int index = manager->IndexOf(testKey + QStringLiteral(".KDVUITESTPARAM"));
            ownPanel = index < 0 ? nullptr : manager->GetItem(index);
            EXPECT_NE(ownPanel, nullptr) << "the run panel for its key";
            panel = ownPanel ? ownPanel->GetControl() : nullptr;
        }
        results = panel ? panel->findChild<QTableWidget*>("gtv1") : nullptr;
    }
    // The panel made by UseRunPanel closed.
    void CloseOwnPanel()
    {
        if (ownPanel)
            ownPanel->CloseUI();
        ownPanel = nullptr;
        results = nullptr;
    }
    // The program's own timer and event loop run until the condition holds
    // after a tick (afterTick run first); false after the limit.
    bool TickUntil(const std::function<bool()>& done, int limitMs)
    {
        return TicksUntil(done, limitMs, kAnyTicks, afterTick);
    }
    // The value of the channel registered under the key (0 when none is), as this tick reads it.
    static double ChannelValue(const QString& key)
    {
        IChannelManager* channels = sys().ChannelManager();
        const int index = channels->IndexOf(key);
        return index < 0 ? 0 : channels->GetItem(index)->CurrValue();
    }
    QVariant Value(const QString& sql, const QVariantList& values = {}, IDB* db = nullptr)
    {
        QVariant v;
        EXPECT_TRUE((db ? db : sys().DBData())->GetValue(sql, v, values)) << sql.toStdString();
        return v;
    }
    // A cell of the run panel's result grid.
    QString Result(int row, int column) { return results ? results->item(row, column)->text() : QString(); }
    QStringList Errors()
    {
        QStringList found;
        for (const QString& call : dialog.calls)
            if (call.startsWith(QLatin1String("error: ")))
                found << call;
        return found;
    }
    bool ErrorSays(const char* text)
    {
        const QStringList errors = Errors();
        return std::any_of(errors.begin(), errors.end(), [text](const QString& e) { return e.contains(U(text)); });
    }
    // The program started with its test loaded.
    ITest& Start()
    {
        StartProgram();
        ITest* test = sys().Test();
        EXPECT_NE(test, nullptr);
        return *test;
    }
    // The force of the 3000 kN channel the runs load, N.
    static double Force() { return ChannelValue(QStringLiteral("VEK01.EC01")); }
    // A signal to the simulator's process (SIGSTOP pauses the whole controller).
    void Signal(int signal) { ASSERT_EQ(::kill(pid_t(sim->ProcessId()), signal), 0); }

    // The points a chart panel draws of its first curve once they are handed
    // over (the event loop's next turn does it): those of its series and the
    // newest ones its chart view draws after them.
    static QList<QPointF> Curve(QWidget* chartPanel)
    {
        auto* view = chartPanel ? chartPanel->findChild<QChartView*>() : nullptr;
        auto* form = view ? qobject_cast<TfrmAxisChart*>(view->parentWidget()) : nullptr;
        if (!form)
            return {};
        form->View().Flush();
        return form->View().DrawnPoints(0);
    }

    std::unique_ptr<VekSimProcess> sim;
    // Run by TickUntil after each tick (a case's own look at the window).
    std::function<void()> afterTick;
    std::unique_ptr<AppTime> appTime;
    IUI* ownPanel = nullptr;
    QTableWidget* results = nullptr;
};

} // namespace e2etest
