#pragma once

// A device of the plug-in's type on the simulator inside the test process:
// the definition made from the default one (with short reply waits), the
// device type that opens it, and the tick of the main window's timer.

#include "tests/device/DeviceStand.h"
#include "tests/device/SimLink.h"

#include "plugins/device/model/Controller.h"
#include "plugins/device/model/ParamCheck.h"
#include "plugins/device/model/VekClass.h"
#include "plugins/device/model/VekDeviceType.h"
#include "package/registry/Sys.h"
#include "plugins/device/ui/StandardVekForms.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh simulator's options with these "CH:NAME=V" changes of its store.
inline TSimOptions SimWith(std::initializer_list<const char*> settings)
{
    TSimOptions options;
    for (const char* setting : settings) {
        std::string error;
        EXPECT_TRUE(options.Set(setting, error)) << error;
    }
    return options;
}

class VekFixture : public ::testing::Test
{
protected:
    TDeviceStand stand;
    TTestClock clock;
    std::unique_ptr<TSimCommunication> link;
    std::unique_ptr<TVek> type;
    TVekDevice* device = nullptr;
    QString file;
    int windows = 0;  // reconciliation windows shown
    // What a shown window does with the reconciliation (none: it is closed as it is).
    std::function<void(TVekParamCheck&)> onWindow;
    // Off: the type and its devices get no forms at all (as without the plug-in's ui/).
    bool withForms = true;

    void TearDown() override
    {
        type.reset();
        link.reset();
    }

    TVekDeviceEnv Env()
    {
        TVekDeviceEnv env;
        env.Communication = link.get();
        env.Clock = &clock;
        env.AppPath = QStringLiteral("/program/");
        if (!withForms)
            return env;
        env.Forms = StandardVekForms();
        env.Forms.CheckParam = [this](TVekParamCheck& check) {
            ++windows;
            if (onWindow)
                onWindow(check);
        };
        return env;
    }

    // Loads the default definition, edited, on a simulator with these
    // options; connected and reconciled when connect is set.
    void Open(const TSimOptions& options = TSimOptions(), const std::function<void(pugi::xml_document&)>& edit = {},
              bool connect = true)
    {
        link = std::make_unique<TSimCommunication>(clock, options);
        file = stand.Definition(QStringLiteral("VEK01.xml"),
                                [&edit](pugi::xml_document& document) {
                                    FastTiming(document);
                                    if (edit)
                                        edit(document);
                                },
                                GetDeviceTypeKey());
        type = std::make_unique<TVek>(Env());
        device = type->Device(type->LoadDevice(file));
        if (connect) {
            ASSERT_TRUE(device->Connect(QString(), 0, QString()));
            device->CheckParam();
        }
    }

public:
    // One tick of the main window's timer after ms milliseconds.
    void Tick(quint32 ms = 100)
    {
        clock.Advance(ms);
        sys().RefreshSampleIndex();
        sys().OnTimeManager()->OnTime(nullptr);
    }
    void Ticks(int count, quint32 ms = 100)
    {
        for (int i = 0; i < count; ++i)
            Tick(ms);
    }

protected:
    double Force(int channel) { return device->LoadChannel(channel).CurrValue(); }
};
