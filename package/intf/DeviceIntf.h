#pragma once

#include "package/intf/BaseIntf.h"
#include "package/intf/StepIntf.h"

#include <QtGlobal>

class ITest;

// Size of the buffers handed to ReadData and WriteData (bytes).
inline constexpr int kTransportBufferSize = 32768;

// The transport loader: loads transport libraries and maps connection handles to them.
class QUENDA_EXPORT ICommunication : public virtual IInterface
{
public:
    static constexpr const char* IID = "{9DB0CE09-BAA9-49FA-A928-49D2018B4917}";
    // Loads the library (once per file name, letter case ignored) and opens a
    // connection; returns the library's handle. Raises when the library cannot be loaded.
    virtual quint32 CreateConnect(const QString& libraryFile) = 0;
    virtual void FreeConnect(quint32 handle) = 0;
    virtual bool TryConnect(quint32 handle, int port, const QString& settings) = 0;
    // Reads what has arrived into buffer (capacity bytes); length receives the count.
    // False when nothing was read or for a handle that was not handed out.
    // Raises when the link lost data it could not hand over whole (a datagram
    // larger than the buffer): the bytes are gone, the next read goes on.
    virtual bool ReadData(quint32 handle, qint16& length, quint8* buffer, int capacity) = 0;
    virtual bool WriteData(quint32 handle, qint16 length, const quint8* buffer) = 0;
};

// A device's link to its controller.
class QUENDA_EXPORT IDeviceConnect : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{9B3D2B93-97E9-40D7-AB8D-0E56277D2B51}";
    // Connects the controller; empty arguments take the stored settings.
    virtual bool Connect(const QString& link, int port, const QString& settings) = 0;
    virtual QString GetVersion() = 0;
    // Reconciles the parameters with the controller.
    virtual bool CheckParam() = 0;
    // The connection settings panel, made for the caller, who hosts it and
    // ends it with CloseUI (the panel then frees itself).
    virtual IUI* GetConnectUI() = 0;
    virtual bool IsConnected() = 0;
    virtual int GetErrorCode() = 0;
    virtual bool ClearError(bool sendClear, bool reconnect) = 0;
    virtual QString GetErrorText(int code) = 0;
    // Whole seconds since the last real-time frame.
    virtual int GetLostTime() = 0;
};

// The controller's automatic mode.
enum TDeviceState : quint8 {
    dsNone = 0,   // idle
    dsLoad = 1,   // loading
    dsKeep = 2,   // holding
    dsUnload = 3, // unloading
};

// The three protection limits sent with IController::SetProtect.
struct TProtectValue
{
    bool Enabled0 = false;
    double Value0 = 0;
    bool Enabled1 = false;
    double Value1 = 0;
    double Value2 = 0;
};

// A controller channel.
class QUENDA_EXPORT IController : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{EEEACEA6-B27A-4B94-82F3-6E9D296A7F38}";
    // The controller monitor panel, made for the caller, who hosts it and
    // ends it with CloseUI.
    virtual IUI* GetControllerUI() = 0;
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual bool IsConnected() = 0;
    // Not supported by the loading machine: raises.
    virtual void Start() = 0;
    virtual bool Up(int channel) = 0;
    virtual bool Position(int channel) = 0;
    virtual bool Stop() = 0;
    virtual bool Reset() = 0;
    // Not supported by the loading machine: raises.
    virtual void Keep() = 0;
    // The step rule, owned by the controller and valid as long as it is.
    virtual IStepRule* GetStepRule() = 0;
    virtual bool RunStep(const TStepValue& step) = 0;
    // Not supported by the loading machine: raises.
    virtual void SendStep() = 0;
    virtual int Reserved3() = 0;
    virtual int GetStepKind() = 0;
    virtual void Reserved4() = 0;
    virtual bool SetProtect(int channel, const TProtectValue& protect) = 0;
    virtual TDeviceState GetDeviceState() = 0;
    virtual int GetValve() = 0;
};

// A device.
class QUENDA_EXPORT IDevice : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{541E011E-9B2C-419D-ABC6-3729CEEB335E}";
    // Before a run: connection, parameters, controller state, lost frames.
    virtual bool CheckReady() = 0;
    virtual bool CheckChannel(int channel) = 0;
    virtual bool LoadFromFile(const QString& fileName) = 0;
    virtual void Reserved1() = 0;
    // The channel parameter list, owned by the device and valid as long as it is.
    virtual IUIList* GetSampleList() = 0;
    // The all-parameters panel, made for the caller, who hosts it and ends it with CloseUI.
    virtual IUI* GetParamUI() = 0;
    // The device's link and its controller, owned by the device and valid as long as it is.
    virtual IDeviceConnect* GetConnect() = 0;
    virtual IController* GetController() = 0;
    // The test the device supplies for a key that begins with the device key
    // and "@", owned by the device until UnloadTest with that key.
    virtual ITest* GetTest(const QString& key) = 0;
    virtual bool UnloadTest(const QString& key) = 0;
    virtual void Backup() = 0;
    virtual void Restore() = 0;
    virtual int Reserved2() = 0;
    virtual void ShowStatus(int channel) = 0;
    // A value of the last real-time record by data index.
    virtual bool GetChannelValue(int code, double& value) = 0;
};

// A device type; its key is the plug-in's module file name.
class QUENDA_EXPORT IDeviceType : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{EB5E5DBF-B463-4FCE-AD80-1E7E8AAC940A}";
    virtual int LoadDevice(const QString& fileName) = 0;
    virtual void UnloadDevice(int index) = 0;
    virtual int Count() const = 0;
    virtual int IndexOf(const QString& key) const = 0;
    // The loaded device at the position, owned by the type until UnloadDevice.
    virtual IDevice* GetDevice(int index) = 0;
    // The type's editor for that definition file, made for the caller, who
    // hosts it and ends it with CloseUI.
    virtual IUI* GetDeviceSettings(const QString& fileName) = 0;
};
