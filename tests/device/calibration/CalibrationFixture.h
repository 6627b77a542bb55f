#pragma once

// A calibration run of the default device's channel SP00 on the simulator
// inside the test process: the device of VekFixture, a device manager that
// lists it (so the system's stop reaches its controller), the program's
// clock channel APP.TIME on the test clock, and the main window's tick that
// runs the loaded test's step before the timer listeners.

#include "tests/device/VekFixture.h"

#include "plugins/device/calibration/VekTest.h"
#include "package/channels/ExportChannel.h"
#include "package/intf/ManagerIntf.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

class CalibrationFixture : public VekFixture
{
protected:
    TVekTest* run = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The program folder of the run: the record templates of the build under
    // device/index and device/data, the records under index and data.
    QTemporaryDir programFolder;

    // Opens the device with the channel's TEST values (TEST00 .. TEST21 by
    // key) on a simulator with these options, and loads the calibration run
    // with these check points (kN).
    void OpenRun(const TSimOptions& options, const std::vector<std::pair<QString, QString>>& testValues,
                 const QStringList& checkPoints);

    // One tick of the main window's timer: the run's step, then the listeners.
    void RunTick(quint32 ms = 100);
    // Ticks until the force of channel 0 reaches the value (N); false when it
    // does not within the ticks.
    bool LoadUntil(double force, int maxTicks = 600);
    // Ticks until the state is reached; false when it is not within the ticks.
    bool TickUntil(TTestState state, int maxTicks = 100);
    // The texts written into status panel 5, in order.
    QStringList Status5() const;

private:
    std::vector<TRegistration> m_registrations;
    std::unique_ptr<IExportChannelQuery> m_clockQuery;
    std::unique_ptr<IDeviceManager> m_devices;
};
