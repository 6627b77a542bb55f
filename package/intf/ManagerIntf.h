#pragma once

#include "package/intf/BaseIntf.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/TestIntf.h"

#include <functional>
#include <memory>

class IDB;

// Makes the database connection objects; owns what it makes.
class QUENDA_EXPORT IDBManager : public virtual IInterface
{
public:
    static constexpr const char* IID = "{CF729C9F-A73A-461A-9F81-0DFBD60F24A6}";
    // A new connection object owned by the manager, valid until DeleteDB or
    // the manager's end.
    virtual IDB* CreateDB() = 0;
    // Frees the connection object when the manager owns it.
    virtual void DeleteDB(IDB* connection) = 0;
};

// Makes the type object of a plug-in when it is registered.
using TDeviceTypeClass = std::function<std::unique_ptr<IDeviceType>()>;
using TTestTypeClass = std::function<std::unique_ptr<ITestType>()>;

// The registered device types, keyed by the plug-in's module file name.
class QUENDA_EXPORT IDeviceTypeManager : public virtual IInterface
{
public:
    static constexpr const char* IID = "{3A326A3D-9CA1-46C3-87C7-2DA23C69F67E}";
    virtual int Count() const = 0;
    virtual int IndexOf(const QString& key) const = 0;
    // The type object, owned by the manager until UnReg of its key.
    virtual IDeviceType* GetItem(int index) = 0;
    // Makes the type object under the key; the manager owns it.
    virtual void Reg(const QString& key, const TDeviceTypeClass& typeClass) = 0;
    // Frees and removes the type object.
    virtual void UnReg(const QString& key) = 0;
};

// The registered test types, keyed by the plug-in's module file name.
class QUENDA_EXPORT ITestTypeManager : public virtual IInterface
{
public:
    static constexpr const char* IID = "{C0660AEF-7969-4641-A0CF-68BC07CFEE1C}";
    virtual int Count() const = 0;
    virtual int IndexOf(const QString& key) const = 0;
    // The type object, owned by the manager until UnReg of its key.
    virtual ITestType* GetItem(int index) = 0;
    virtual void Reg(const QString& key, const TTestTypeClass& typeClass) = 0;
    virtual void UnReg(const QString& key) = 0;
};

// The device definitions of the device folder.
class QUENDA_EXPORT IDeviceManager : public virtual IInterface
{
public:
    static constexpr const char* IID = "{BF710B5C-8E5E-41FA-AEC0-C42D26E11CB9}";
    // Reads every device definition of the device folder.
    virtual void LoadFromFile() = 0;
    virtual int Count() const = 0;
    virtual int IndexOf(const QString& key) const = 0;
    // The entry, owned by the manager (until its end).
    virtual IMainInfo* GetDeviceInfo(int index) = 0;
    // The loaded device, owned by its device type; nullptr when not loaded.
    virtual IDevice* GetDevice(int index) = 0;
    // The device type's editor of the entry's file, made for the caller (see IUI).
    virtual IUI* GetTestSettings(int index) = 0;
};

// The test definitions of the test folder.
class QUENDA_EXPORT ITestManager : public virtual IInterface
{
public:
    static constexpr const char* IID = "{954415D5-C3E9-488F-B156-5582A777AB0E}";
    // Empty: reads every test definition of the test folder; otherwise that one file.
    virtual void LoadFromFile(const QString& fileName) = 0;
    virtual void UnLoadFile(const QString& key) = 0;
    virtual int Count() const = 0;
    virtual int IndexOf(const QString& key) const = 0;
    // The entry, owned by the manager until UnLoadFile of its key.
    virtual IMainInfo* GetTestInfo(int index) = 0;
    // The loaded test, owned by its test type; nullptr when not loaded.
    virtual ITest* GetTest(int index) = 0;
    // The test type's editor of the entry's file, made for the caller (see IUI).
    virtual IUI* GetTestSettings(int index) = 0;
};

// Keys registered with a query interface that answers for them. The registry
// does not own the query; whoever registers a key unregisters it before it goes.
template <class Query, class Item>
class QUENDA_EXPORT IQueryManager : public virtual IInterface
{
public:
    virtual int Count() const = 0;
    virtual int IndexOf(const QString& key) const = 0;
    // What the key's query answers (see the query interfaces): owned by the
    // publisher while the key is registered; a panel is made for the caller.
    virtual IKeyDisplayValue* GetKDV(int index) = 0;
    virtual Item* GetItem(int index) = 0;
    virtual void Reg(const QString& key, Query* query) = 0;
    virtual void UnReg(const QString& key) = 0;
};

class QUENDA_EXPORT IChannelManager : public IQueryManager<IExportChannelQuery, IExportChannel>
{
public:
    static constexpr const char* IID = "{EF0655FA-BC93-486A-9A73-5300B3D38212}";
};

class QUENDA_EXPORT IControlChannelManager
    : public IQueryManager<IExportControlChannelQuery, IExportControlChannel>
{
public:
    static constexpr const char* IID = "{645ED980-A963-44DB-B6AB-5E2DBC652604}";
};

class QUENDA_EXPORT IUIManager : public IQueryManager<IUIQuery, IUI>
{
public:
    static constexpr const char* IID = "{7075736B-3CC2-4758-9FDF-9AC70BC4641C}";
};

// The timer listeners; its own OnTime calls every listener in the order of appending.
class QUENDA_EXPORT IOnTimeManager : public virtual IOnTime
{
public:
    static constexpr const char* IID = "{2AE1A66A-75C1-477E-AA1B-99BD03206799}";
    // Adds a listener (not owned); returns its position.
    virtual int Append(IOnTime* listener) = 0;
    virtual void Remove(IOnTime* listener) = 0;
};
