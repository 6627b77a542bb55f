#pragma once

#include "package/registry/IntfFactory.h"
#include "package/intf/SysRootIntf.h"

#include <QString>

// Base of the library's service objects. Lifetimes are those of the
// registration (TIntfLifecycle); RefCounted() tells whether the registry made
// the object for ilAuto, where the callers' shared_ptr copies own it.
class QUENDA_EXPORT TIntfObj : public virtual IInterface
{
public:
    TIntfObj() = default;
    ~TIntfObj() override = default;
    TIntfObj(const TIntfObj&) = delete;
    TIntfObj& operator=(const TIntfObj&) = delete;

    bool RefCounted() const { return m_refCounted; }

    // Registers class T in sys() under the one identifier it declares itself
    // (T::OwnIntfs). Raises "注册接口时，类[%s]没有实现任何接口，不能注册进系统!"
    // or "注册接口时，类[%s]实现了多个接口，系统不知道要注册哪个，请指定参数注册！".
    template <class T>
    static void RegistryIntf(TIntfLifecycle lifecycle)
    {
        RegistryOwnIntf(TIntfClass::Of<T>(), lifecycle);
    }
    // Checks that T declares the identifier ("类[%s]并没有实现[%s]接口，不能注册！"),
    // then registers it in sys() under the identifier's text, or under name.
    template <class T>
    static void RegistryIntf(const TIntfId& iid, TIntfLifecycle lifecycle)
    {
        RegistryIntfAs(QString(), iid, TIntfClass::Of<T>(), lifecycle);
    }
    template <class T>
    static void RegistryIntf(const QString& name, const TIntfId& iid, TIntfLifecycle lifecycle)
    {
        RegistryIntfAs(name, iid, TIntfClass::Of<T>(), lifecycle);
    }

    // The same against any registry (the forms above use sys()).
    static void RegistryOwnIntf(TIntfFactory& factory, const TIntfClass& intfClass, TIntfLifecycle lifecycle);
    static void RegistryIntfAs(TIntfFactory& factory, const QString& name, const TIntfId& iid,
                               const TIntfClass& intfClass, TIntfLifecycle lifecycle);

private:
    friend void intf_detail::SetRefCounted(TIntfObj&, bool);
    static void RegistryOwnIntf(const TIntfClass& intfClass, TIntfLifecycle lifecycle);
    static void RegistryIntfAs(const QString& name, const TIntfId& iid, const TIntfClass& intfClass,
                               TIntfLifecycle lifecycle);
    bool m_refCounted = false;
};

// The folders of the installation, each ending in "/".
class QUENDA_EXPORT TSysRootIntfObj : public TIntfObj, public virtual ISysRoot
{
public:
    using OwnIntfs = TIntfList<ISysRoot>;

    QString AppPath() const override;
    QString ErrPath() const override;
    QString DevicePath() const override;
    QString TestPath() const override;
    QString TestDataPath() const override;

    // The program folder: the folder of the running program file with a
    // trailing "/", unless the system object holds an override.
    static QString ProgramFolder();
    // Points the program folder of sys() elsewhere (tests, relocated
    // installations) until the system object goes; an empty text returns to
    // the program's own folder.
    static void SetProgramFolder(const QString& folder);
};
