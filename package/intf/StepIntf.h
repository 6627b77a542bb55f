#pragma once

#include "package/intf/BaseIntf.h"

// One load step of a test, sent to the controller through IController::RunStep.
// The channels are borrowed; an empty channel means none.
struct TStepValue
{
    int Kind = 0;                                   // meaning belongs to the test plug-ins
    IExportControlChannel* SpeedChannel = nullptr;
    double Speed = 0;                               // N/s; negative means unloading
    IExportControlChannel* TargetChannel = nullptr;
    double Target = 0;                              // N
    IExportControlChannel* HoldChannel = nullptr;
    int Hold = 0;                                   // s; 65535 holds until failure
};

// Declared for completeness; nothing implements or uses it.
class QUENDA_EXPORT IStep : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{DF49CB74-CFF3-4C72-8AF3-11CEED66112F}";
    virtual void OnAfterEnd() = 0;
    virtual void OnBeforeEnd() = 0;
    virtual void OnPrepare() = 0;
    virtual void OnStart() = 0;
    virtual void OnStep() = 0;
    virtual void OnStop() = 0;
    virtual void Prepare() = 0;
    virtual void SetStep() = 0;
    virtual void Start() = 0;
    virtual void Step() = 0;
    virtual void Stop() = 0;
};

// Declared for completeness; nothing implements or uses it.
class QUENDA_EXPORT IStepList : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{18CC03CD-AEA8-4D58-BA8F-9021478DAA26}";
    // The current step, owned by the list.
    virtual IStep* Current() = 0;
    virtual bool MoveNext() = 0;
    virtual void ReSet() = 0;
};

// A load-step rule of the controller. Reserved: nothing calls it.
class QUENDA_EXPORT IStepRule : public virtual IInterface
{
public:
    static constexpr const char* IID = "{372FB778-3D43-4362-8CA2-A304E8115E81}";
    virtual int Rule0() = 0;
    virtual bool Rule1() = 0;
    virtual bool Rule2() = 0;
    virtual int Rule3() = 0;
};
