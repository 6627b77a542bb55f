#pragma once

#include "package/intf/LifecycleHandlerIntf.h"
#include "package/registry/Registration.h"
#include "package/registry/SysException.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QObject;
class TIntfObj;

// How long the object answering a registration lives.
enum TIntfLifecycle : quint8 {
    ilAuto = 0, // every lookup makes a new object, freed with its last shared_ptr
    ilSys = 1,  // made on the first lookup, owned by the registry, freed in HandleIntfLifecycle
    ilUser = 2, // an object of the caller's; the registry never makes or frees it
};

// An interface identifier: its text (the GUID in braces) and the means to ask
// an object whether it answers the interface.
class QUENDA_EXPORT TIntfId
{
public:
    template <class I>
    static TIntfId Of()
    {
        static_assert(std::is_base_of_v<IInterface, I>, "not an interface");
        return TIntfId(QString::fromLatin1(I::IID),
                       [](IInterface* object) { return dynamic_cast<I*>(object) != nullptr; });
    }

    const QString& Text() const { return m_text; }
    bool IsAnsweredBy(IInterface* object) const { return object && m_answers && m_answers(object); }

private:
    using Answers = bool (*)(IInterface*);
    TIntfId(QString text, Answers answers)
        : m_text(std::move(text))
        , m_answers(answers)
    {
    }
    QString m_text;
    Answers m_answers = nullptr;
};

// The identified interfaces a class declares itself, for its registration:
//   class TDialogs : public TIntfObj, public virtual IDialog {
//   public:
//       using OwnIntfs = TIntfList<IDialog>;
template <class... I>
struct TIntfList
{
    static std::vector<TIntfId> Ids() { return {TIntfId::Of<I>()...}; }
    template <class T>
    static constexpr bool AllBasesOf = (std::is_base_of_v<I, T> && ...);
};

// The readable name of a class, for messages ("TDialogs").
QUENDA_EXPORT QString IntfClassName(const std::type_info& type);

// A registered class: its name for the messages, the identifiers it declares
// and its constructor. The constructor makes TIntfObj descendants (flagged
// reference-counted for ilAuto) and QObject descendants (without parent); any
// other class raises EIntfException "接口类[%s]从非法的祖先类继承！" when made.
class QUENDA_EXPORT TIntfClass
{
public:
    using Make = std::function<std::unique_ptr<IInterface>(bool refCounted)>;

    TIntfClass() = default;
    TIntfClass(QString name, std::vector<TIntfId> ownIntfs, Make make)
        : m_name(std::move(name))
        , m_ownIntfs(std::move(ownIntfs))
        , m_make(std::move(make))
    {
    }

    // The description of class T; its OwnIntfs list (when it has one) names
    // the identified interfaces it declares.
    template <class T>
    static TIntfClass Of();

    bool IsEmpty() const { return !m_make; }
    const QString& Name() const { return m_name; }
    const std::vector<TIntfId>& OwnIntfs() const { return m_ownIntfs; }
    // True when the class declares the identifier (text compared without letter case).
    bool Implements(const TIntfId& iid) const;
    // A new object of the class; raises EIntfException for an illegal ancestry.
    std::unique_ptr<IInterface> Create(bool refCounted) const { return m_make(refCounted); }

private:
    QString m_name;
    std::vector<TIntfId> m_ownIntfs;
    Make m_make;
};

// One registration. Frees its instance only for ilSys.
class QUENDA_EXPORT TIntfItem
{
public:
    TIntfItem(TIntfId iid, TIntfClass intfClass, TIntfLifecycle lifecycle, IInterface* userInstance = nullptr);

    const TIntfId& IID() const { return m_iid; }
    const TIntfClass& IntfClass() const { return m_class; }
    TIntfLifecycle Lifecycle() const { return m_lifecycle; }
    // The answering object: the registry's own (ilSys), the caller's (ilUser)
    // or the last one made while somebody still holds it (ilAuto); nullptr otherwise.
    IInterface* Instance() const;

private:
    friend class TIntfFactory;
    TIntfId m_iid;
    TIntfClass m_class;
    TIntfLifecycle m_lifecycle;
    std::unique_ptr<IInterface> m_sysInstance; // ilSys: owned
    std::weak_ptr<IInterface> m_autoInstance;  // ilAuto: the last made, not owned
    IInterface* m_userInstance = nullptr;      // ilUser: borrowed
};

// The interface registry: identifier text (or a registration name) to a
// registration, keys compared without letter case.
//
// Lookups hand out std::shared_ptr<IInterface>: for ilAuto it owns the new
// object (freed with its last copy); for ilSys and ilUser it only borrows
// (use_count() == 0) and is valid while the registration's owner keeps the
// object (ilSys: until HandleIntfLifecycle).
//
// Its life token lets the handles of RegUser outlive it harmlessly.
class QUENDA_EXPORT TIntfFactory : public virtual ILifecycleHandler, public TLifeToken
{
public:
    TIntfFactory();
    ~TIntfFactory() override;
    TIntfFactory(const TIntfFactory&) = delete;
    TIntfFactory& operator=(const TIntfFactory&) = delete;

    // Registers a class under the identifier's text (an empty class does nothing).
    void RegIntf(const TIntfId& iid, const TIntfClass& intfClass, TIntfLifecycle lifecycle);
    // The same under name, or under the identifier's text when name is empty.
    void RegIntf(const QString& name, const TIntfId& iid, const TIntfClass& intfClass, TIntfLifecycle lifecycle);
    // Registers the caller's object as ilUser (nullptr does nothing). The owner
    // unregisters it before the object goes (RegUser's handle does it).
    void RegIntf(const TIntfId& iid, IInterface* object);
    // Frees (ilSys) and removes the registration; an unknown key does nothing.
    void UnRegIntf(const TIntfId& iid);
    void UnRegIntf(const QString& name);

    bool IsRegistered(const QString& key) const { return Find(key) != nullptr; }
    // The registration of the key, owned by the registry until it is
    // unregistered; nullptr when there is none.
    const TIntfItem* Item(const QString& key) const { return Find(key); }
    int Count() const { return int(m_items.size()); }

    // The lookup: false with errorText "未找到接口%s!", "接口类未实现指定接口！"
    // or "获取接口[%s]出错：%s" when nothing answers.
    bool GetSpecifyIntf(const TIntfId& iid, std::shared_ptr<IInterface>& object, QString& errorText);
    bool GetSpecifyIntf(const TIntfId& iid, std::shared_ptr<IInterface>& object);
    // Looks up by key text and asks for the registration's identifier; no error text.
    bool GetSpecifyIntf(const QString& name, std::shared_ptr<IInterface>& object);

    // The typed lookup; raises EGetSpecifyIntfException with the error text.
    template <class I>
    std::shared_ptr<I> GetIntf()
    {
        std::shared_ptr<IInterface> object;
        QString errorText;
        if (!GetSpecifyIntf(TIntfId::Of<I>(), object, errorText))
            throw EGetSpecifyIntfException(errorText);
        return std::dynamic_pointer_cast<I>(object);
    }

    // A borrowed service (ilSys or ilUser): owned by the registry (ilSys, until
    // HandleIntfLifecycle) or by whoever registered it (ilUser, until its
    // handle goes). Raises as GetIntf, and refuses an ilAuto registration,
    // whose object would be gone on return.
    template <class I>
    I* BorrowIntf()
    {
        std::shared_ptr<I> object = GetIntf<I>();
        if (object.use_count() > 0)
            RaiseNotBorrowable(QString::fromLatin1(I::IID));
        return object.get();
    }

    // A new object of the registration's class, owned by the caller
    // (EIntfException for an illegal ancestry).
    std::unique_ptr<IInterface> CreateIntfObj(const TIntfItem& item) const;

    // Ends the ilSys lifecycles: BeforeHandleIntfLifecycle, then every ilSys
    // registration is freed and removed, last registered first.
    void HandleIntfLifecycle() override;

protected:
    // A hook that runs before the ilSys services are freed.
    virtual void BeforeHandleIntfLifecycle() {}

private:
    TIntfItem* Find(const QString& key) const;
    // The object answering the registration, made as its lifecycle says.
    std::shared_ptr<IInterface> Answer(TIntfItem& item);
    void Add(const QString& key, std::unique_ptr<TIntfItem> item);
    void RemoveAt(size_t index);
    void RebuildIndex();
    [[noreturn]] static void RaiseNotBorrowable(const QString& key);

    std::vector<std::pair<QString, std::unique_ptr<TIntfItem>>> m_items; // in registration order
    QHash<QString, TIntfItem*> m_index;                                   // upper-case key -> item
};

// Registers the caller's object as ilUser under the identifier and hands
// back the handle that unregisters it; keep the handle no longer than the
// object. A handle that outlives the registry does nothing.
[[nodiscard]] QUENDA_EXPORT TRegistration RegUser(TIntfFactory& registry, const TIntfId& iid, IInterface* object);
template <class I>
[[nodiscard]] TRegistration RegUser(TIntfFactory& registry, I* object)
{
    return RegUser(registry, TIntfId::Of<I>(), object);
}

// ---- TIntfClass::Of ---------------------------------------------------------------

namespace intf_detail {
QUENDA_EXPORT void SetRefCounted(TIntfObj& object, bool refCounted);
[[noreturn]] QUENDA_EXPORT void RaiseIllegalAncestor(const QString& className);

template <class T>
std::vector<TIntfId> OwnIntfsOf()
{
    if constexpr (requires { typename T::OwnIntfs; }) {
        static_assert(T::OwnIntfs::template AllBasesOf<T>, "a class declares only interfaces it implements");
        return T::OwnIntfs::Ids();
    }
    else
        return {};
}
} // namespace intf_detail

// TIntfObj is needed to tell its descendants apart.
#include "package/registry/IntfObj.h"

template <class T>
TIntfClass TIntfClass::Of()
{
    static_assert(std::is_base_of_v<IInterface, T>, "a registered class answers interfaces");
    const QString name = IntfClassName(typeid(T));
    return TIntfClass(name, intf_detail::OwnIntfsOf<T>(), [name](bool refCounted) -> std::unique_ptr<IInterface> {
        if constexpr (std::is_base_of_v<TIntfObj, T>) {
            auto object = std::make_unique<T>();
            intf_detail::SetRefCounted(*object, refCounted);
            return object;
        } else if constexpr (std::is_base_of_v<QObject, T>) {
            return std::make_unique<T>();
        } else {
            intf_detail::RaiseIllegalAncestor(name);
        }
    });
}
