#pragma once

#include "package/intf/Intf.h"
#include "package/model/NotifyEvent.h"

#include <QString>
#include <QStringList>

class QWidget;
class IUI;
class IDevice;
class IExportControlChannel;

// A named object: key, Chinese display text, value. Objects behind this
// interface are owned by their creator; a pointer to one never owns it.
class QUENDA_EXPORT IKeyDisplayValue : public virtual IInterface
{
public:
    static constexpr const char* IID = "{F8E922F1-DEAC-49DA-BBED-F6E38CFF35AE}";
    // The key; with a parent set, the parent's key + "." + the own key.
    virtual QString GetKey() const = 0;
    virtual QString GetDisplay() const = 0;
    virtual QString GetValue() const = 0;
    virtual void SetValue(const QString& value) = 0;
    // Copies the source's full key, display text and value (English text and parent stay).
    virtual void AssignKDV(const IKeyDisplayValue* source) = 0;
};

// The application configuration of App.xml; answered by the main window.
class QUENDA_EXPORT IAppConfig : public virtual IInterface
{
public:
    static constexpr const char* IID = "{1EEA8B17-DD78-4B15-8676-643373246A7E}";
    virtual QString GetValue(const QString& key) = 0;
    virtual void SetValue(const QString& key, const QString& value) = 0;
    // Fills the list with the items of a configuration group; false when there is no such group.
    virtual bool GetList(const QString& key, QStringList& list) = 0;
};

// An embedded panel or settings form. The panel frees itself when closed.
// Whoever obtains a panel from an operation that hands one out (the Get...UI
// and Get...Settings operations, a query's GetUI) hosts it and drops it with
// CloseUI; nobody frees a panel directly.
class QUENDA_EXPORT IUI : public virtual IInterface
{
public:
    static constexpr const char* IID = "{2AA9CAC5-AB75-4D2A-A90B-9AD1A8A37D9E}";
    // The object the panel was made for, borrowed from its owner (valid while
    // the panel is open); nullptr in most panels.
    virtual IKeyDisplayValue* GetKDV() = 0;
    // The panel's own window, for the host to place (the host parents it; the
    // window still goes with the panel at CloseUI).
    virtual QWidget* GetControl() = 0;
    virtual bool LoadData() = 0;
    virtual bool SaveData() = 0;
    // Validates the edited values; false keeps the host dialog open.
    virtual bool CheckData() = 0;
    // True for windows of the test screen, false for editors.
    virtual bool IsDisplay() = 0;
    // Closes the panel, which then frees itself: the pointer is dead afterwards.
    virtual void CloseUI() = 0;
};

// A key/display/value object that lists panels (the device's sample list).
class QUENDA_EXPORT IUIList : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{5F296BC4-1A1A-455A-8010-E851C26733A4}";
    virtual int Count() const = 0;
    virtual int IndexOf(const QString& key) const = 0;
    // The item at the position, owned by the list and valid as long as it is.
    virtual IKeyDisplayValue* GetItem(int index) = 0;
    // The item's editing panel, made for the caller (see IUI).
    virtual IUI* GetUI(int index) = 0;
};

// Finds a panel by key for the user-interface manager.
class QUENDA_EXPORT IUIQuery : public virtual IInterface
{
public:
    // The descriptor of the panel registered under the key, owned by the
    // publisher and valid while the key is registered.
    virtual IKeyDisplayValue* GetKDV(const QString& key) = 0;
    // Makes (or returns the one allowed instance of) the panel for the key,
    // for the caller to host (see IUI); nullptr when unknown.
    virtual IUI* GetUI(const QString& key) = 0;
    // Reserved: nothing calls it (the publisher itself, borrowed).
    virtual IKeyDisplayValue* GetOwner() = 0;
};

// A key/display/value object with an attached data pointer that it never owns.
class QUENDA_EXPORT IParam : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{DF6904BC-84FC-48BD-B16C-2BD54DC3DFC9}";
    // The pointer as set: owned by whoever set it, for as long as they say.
    virtual void* GetData() const = 0;
    virtual void SetData(void* data) = 0;
};

// A device or test definition in its manager.
class QUENDA_EXPORT IMainInfo : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{2CDFDAFA-BBF4-4575-9FFE-12B8F2F122E1}";
    virtual QString FileName() const = 0;
    // True loads the device or test through its type, false unloads it.
    virtual void SetActivate(bool active) = 0;
    virtual bool GetActivate() const = 0;
    // Another attribute of the definition's root element (such as "category").
    virtual QString GetAddValue(const QString& name) const = 0;
};

// Ring settings of a speed channel.
struct TSpeedCustom
{
    bool Enabled = false;
    int Count = 10; // ring entries used
    int Span = 5;   // distance between the paired entries
};

// Damping of speeds near a base value.
struct TSpeedOpen
{
    bool Enabled = false;
    double Base = 0;
    double Band = 0;
    double Factor = 0;
};

// A value channel: one value per sample index.
class QUENDA_EXPORT IExportChannel : public virtual IInterface
{
public:
    static constexpr const char* IID = "{03B83D26-0B5C-4588-9D6F-54BBC86D6F29}";
    // The channel itself as key/display/value object (no new object).
    virtual IKeyDisplayValue* KDV() = 0;
    // Zeroes value and maximum when the channel may be zeroed.
    virtual void Zero() = 0;
    virtual void ZeroMax() = 0;
    virtual bool IsCanZero() const = 0;
    // The value of the current sample index, computed at most once per index.
    virtual double CurrValue() = 0;
    // The largest value since the last zeroing.
    virtual double MaxValue() = 0;
    virtual QString UnitType() const = 0;
    // 0 time, 1 device channel, 2 speed, 9 expression.
    virtual int ECType() const = 0;
};

// A channel bound to a device.
class QUENDA_EXPORT IExportChannelDev : public virtual IInterface
{
public:
    static constexpr const char* IID = "{FF41420C-AE59-4F79-9F11-9BB1746191E1}";
    // The device that owns the channel (borrowed; it outlives the channel).
    virtual IDevice* GetDevice() = 0;
    virtual int GetChannelIndex() const = 0;
};

// One real-time frame of a controller as a device channel reads it.
struct TChannelFrame
{
    // The device's number of the frame: each new frame the link takes gets
    // the next one. 0: no frame since the link was (re)opened, so the value
    // is none (it reads 0).
    quint64 Sequence = 0;
    double Time = 0;  // the frame's own time stamp, s (the controller's clock)
    double Value = 0; // the channel's value in that frame
};

// A device channel whose values come from the controller's real-time
// frames. A reading is a measurement only when its frame is newer than the
// one used before: a link that stalls keeps repeating its last value.
class QUENDA_EXPORT IExportChannelFrame : public virtual IInterface
{
public:
    static constexpr const char* IID = "{DC0ACAAB-75C3-45BA-9921-9FA9610A4AC9}";
    // The frame behind the value of the current sample index (CurrValue's).
    virtual TChannelFrame CurrentFrame() = 0;
    // Of the frames the device read in the tick before (the newest of them
    // is CurrentFrame's), the one in which the channel was highest, so that
    // a late tick loses no peak; CurrentFrame when none was higher.
    virtual TChannelFrame PeakFrame() = 0;
    // ms without a new frame after which the link counts as lost (the
    // device's lost-contact time).
    virtual int LostContactMs() = 0;
};

// The settings of a speed channel.
class QUENDA_EXPORT IExportChannelSpeed : public virtual IInterface
{
public:
    static constexpr const char* IID = "{E17FCE8C-254A-43D5-A0C9-3F831B9F2698}";
    virtual void SetSpeedCustom(const TSpeedCustom& settings) = 0;
    virtual void SetSpeedOpen(const TSpeedOpen& settings) = 0;
};

// Finds a channel by key for the channel manager. What it answers is owned
// by the publisher and valid while the key is registered.
class QUENDA_EXPORT IExportChannelQuery : public virtual IInterface
{
public:
    virtual IKeyDisplayValue* GetKDV(const QString& key) = 0;
    virtual IExportChannel* GetChannel(const QString& key) = 0;
    // Reserved: nothing calls it (the publisher itself, borrowed).
    virtual IKeyDisplayValue* GetOwner() = 0;
};

// A controlled quantity and its conversion to the controller's base value.
class QUENDA_EXPORT IExportControlChannel : public virtual IInterface
{
public:
    static constexpr const char* IID = "{15C87A9F-4681-484D-BEBF-619F1BCCFF98}";
    // The channel itself as key/display/value object (no new object).
    virtual IKeyDisplayValue* KDV() = 0;
    virtual QString UnitType() const = 0;
    // The device behind the channel (borrowed; it outlives the channel);
    // nullptr in the base class.
    virtual IKeyDisplayValue* GetBaseDevice() = 0;
    // The base control channel, borrowed from its owner (the device); the
    // channel itself in the base class.
    virtual IExportControlChannel* GetBaseECC() = 0;
    // A value in the channel's unit converted to the base unit.
    virtual double ToBaseValue(double value) = 0;
};

// Finds a control channel by key. What it answers is owned by the publisher
// and valid while the key is registered.
class QUENDA_EXPORT IExportControlChannelQuery : public virtual IInterface
{
public:
    static constexpr const char* IID = "{6B823CEA-5D09-4545-8C71-24482178BADD}";
    virtual IKeyDisplayValue* GetKDV(const QString& key) = 0;
    virtual IExportControlChannel* GetControlChannel(const QString& key) = 0;
    // Reserved: nothing calls it (the publisher itself, borrowed).
    virtual IKeyDisplayValue* GetOwner() = 0;
};

// A timer listener, called once per tick of the main window's timer.
class QUENDA_EXPORT IOnTime : public virtual IInterface
{
public:
    virtual void OnTime(QObject* sender) = 0;
};

// A multicast notification: handlers are called in the order of addition.
class QUENDA_EXPORT IDelegateEvent : public virtual IInterface
{
public:
    static constexpr const char* IID = "{E9361114-F7D2-4BCC-B323-8AA588FD9E44}";
    // Adds a handler at the end (the same handler twice is called twice); returns its position.
    virtual int Append(const TNotifyEvent& handler) = 0;
    // Removes the earliest entry of that receiver and method.
    virtual void Remove(const TNotifyEvent& handler) = 0;
    // Calls every handler; a handler that raises does not stop the later ones.
    virtual void Exec(QObject* sender) = 0;
};

// A registry of observer objects, which it borrows: an observer that goes
// drops out of it by itself.
class QUENDA_EXPORT IDelegateEventObject : public virtual IInterface
{
public:
    static constexpr const char* IID = "{0C8DDC27-B0D8-45DA-A9B0-856A1AD48373}";
    // Adds the observer (once; a second Reg of the same one does nothing).
    virtual void Reg(QObject* observer) = 0;
    // Removes the observer; nothing when it is not there.
    virtual void UnReg(QObject* observer) = 0;
};
