#pragma once

#include "package/model/ParamAttrItem.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/TestIntf.h"

#include <functional>

class IDeviceTypeManager;
class ITestTypeManager;

// One definition file in its manager: the root element's key, display text,
// English text and value (the key of the type that handles the definition),
// its other attributes as attribute items, the file it was read from and
// whether its type has loaded it. The root's children are not read.
class QUENDA_EXPORT TMainInfo : public TParamAttrItem, public virtual IMainInfo
{
public:
    QString FileName() const override { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    bool GetActivate() const override { return m_active; }
    QString GetAddValue(const QString& name) const override { return GetAttrValue(name); }
    // Loads the definition through its type, or unloads it; the same state again does nothing.
    void SetActivate(bool active) override;

protected:
    // Loads the definition; raises when the type is not registered.
    virtual void Load() = 0;
    // Unloads the definition when the type is there and knows it.
    virtual void Unload() = 0;

    // Has the type load the file; what the type raises is raised again with
    // the file before its message, unless the message names it already.
    void LoadNamingTheFile(const std::function<void(const QString& fileName)>& load);

private:
    QString m_fileName;
    bool m_active = false;
};

// A device definition (root "DEVICE").
class QUENDA_EXPORT TDeviceInfo : public TMainInfo
{
public:
    using TypeManager = std::function<IDeviceTypeManager*()>;
    explicit TDeviceInfo(TypeManager types);

protected:
    void Load() override;
    void Unload() override;

private:
    TypeManager m_types;
};

// A test definition (root "TEST"; attribute "category").
class QUENDA_EXPORT TTestInfo : public TMainInfo
{
public:
    using TypeManager = std::function<ITestTypeManager*()>;
    explicit TTestInfo(TypeManager types);

protected:
    void Load() override;
    void Unload() override;

private:
    TypeManager m_types;
};
