/*
 * Keeps the interface registry: registrations sit in m_items in registration order, with a
 * case-insensitive hash index beside them, and lookups go through Answer, which makes, reuses or
 * lends the object by lifecycle. Objects the registry does not hand over come back as non-owning
 * shared_ptrs, which is how BorrowIntf tells ilAuto answers apart. Removals go through RemoveAt,
 * which detaches an item before freeing it, and teardown frees what remains newest first.
 */
#include "package/registry/IntfFactory.h"

#include "package/files/SysFunction.h"

#include <cxxabi.h>

#include <cstdlib>

namespace {

// A shared_ptr that only points: the registry or the caller keeps the object.
std::shared_ptr<IInterface> Borrowed(IInterface* object)
{
    // Aliasing constructor with an empty owner: the pointer points at object but owns and counts
    // nothing, so use_count() is 0 and no deleter ever runs; BorrowIntf relies on that 0.
    return std::shared_ptr<IInterface>(std::shared_ptr<IInterface>(), object);
}

QString IndexKey(const QString& key)
{
    // Upper-casing makes "{ab-12}" and "{AB-12}" the same key for m_index and for UnRegIntf.
    return key.toUpper();
}

} // namespace

QString IntfClassName(const std::type_info& type)
{
    int status = 0;
    // On failure demangled is nullptr and status nonzero, so the raw mangled name is used;
    // std::free of nullptr does nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(type.name());
    std::free(demangled);
    // The class's own name, as the messages show it: without namespaces.
    if (!name.contains(QLatin1Char('<')))
        name = name.section(QStringLiteral("::"), -1);
    return name;
}

bool TIntfClass::Implements(const TIntfId& iid) const
{
    // Only the class's declared OwnIntfs count, not bases it merely inherits.
    for (const TIntfId& own : m_ownIntfs) {
        if (own.Text().compare(iid.Text(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace intf_detail {
void RaiseIllegalAncestor(const QString& className)
{
    throw EIntfException(Format(QStringLiteral("接口类[%s]从非法的祖先类继承！"), {className}));
}
} // namespace intf_detail

// ---- TIntfItem ------------------------------------------------------------------

TIntfItem::TIntfItem(TIntfId iid, TIntfClass intfClass, TIntfLifecycle lifecycle, IInterface* userInstance)
    : m_iid(std::move(iid))
    , m_class(std::move(intfClass))
    , m_lifecycle(lifecycle)
    , m_userInstance(userInstance)
{
}

IInterface* TIntfItem::Instance() const
{
    // For ilAuto this is nullptr once every shared_ptr to the last made object has gone.
    switch (m_lifecycle) {
    case ilAuto:
        return m_autoInstance.lock().get();
    case ilSys:
        return m_sysInstance.get();
    case ilUser:
        return m_userInstance;
    }
    return nullptr;
}

// ---- TIntfFactory -----------------------------------------------------------------

TIntfFactory::TIntfFactory() = default;

TIntfFactory::~TIntfFactory()
{
    // A registry that is going takes no more unregistrations from handles.
    EndLife();
    // ilSys services that HandleIntfLifecycle did not end go last registered first.
    while (!m_items.empty())
        RemoveAt(m_items.size() - 1);
}

TIntfItem* TIntfFactory::Find(const QString& key) const
{
    return m_index.value(IndexKey(key), nullptr);
}

void TIntfFactory::Add(const QString& key, std::unique_ptr<TIntfItem> item)
{
    // The index holds only the raw pointer; the unique_ptr stored in m_items owns the item.
    m_index.insert(IndexKey(key), item.get());
    m_items.emplace_back(key, std::move(item));
}

void TIntfFactory::RemoveAt(size_t index)
{
    // Taken out of the lists before it is freed, so that a service that looks
    // into the registry while it goes finds itself gone.
    std::unique_ptr<TIntfItem> gone = std::move(m_items[index].second);
    // Erasing shifts later items down one place, so a caller walking by position has to recheck
    // its bound afterwards.
    m_items.erase(m_items.begin() + std::ptrdiff_t(index));
    // The index holds pointers, not positions, so a rebuild only drops the removed key.
    RebuildIndex();
    gone.reset();
}

void TIntfFactory::RebuildIndex()
{
    m_index.clear();
    for (const auto& [key, item] : m_items)
        m_index.insert(IndexKey(key), item.get());
}

void TIntfFactory::RegIntf(const TIntfId& iid, const TIntfClass& intfClass, TIntfLifecycle lifecycle)
{
    RegIntf(QString(), iid, intfClass, lifecycle);
}

void TIntfFactory::RegIntf(const QString& name, const TIntfId& iid, const TIntfClass& intfClass,
                           TIntfLifecycle lifecycle)
{
    if (intfClass.IsEmpty())
        return;
    // An empty name registers under the identifier text, so a second registration of the same
    // interface needs a distinct name.
    const QString key = name.isEmpty() ? iid.Text() : name;
    if (!intfClass.Implements(iid))
        throw ERegistryIntfException(
            Format(QStringLiteral("注册接口时，类[%s]未实现接口[%s]!"), {intfClass.Name(), key}));
    if (Find(key))
        throw ERegistryIntfException(Format(QStringLiteral("接口[%s]重复注册！"), {key}));
    // A class registered for ilUser would never get an object: it is kept as asked.
    Add(key, std::make_unique<TIntfItem>(iid, intfClass, lifecycle));
}

void TIntfFactory::RegIntf(const TIntfId& iid, IInterface* object)
{
    if (!object)
        return;
    const QString key = iid.Text();
    // The object's dynamic type is tested, since a caller's object carries no OwnIntfs list.
    if (!iid.IsAnsweredBy(object))
        throw ERegistryIntfException(
            Format(QStringLiteral("注册接口时，对象[%s]未实现接口[%s]!"), {IntfClassName(typeid(*object)), key}));
    if (Find(key))
        throw ERegistryIntfException(Format(QStringLiteral("接口[%s]重复注册！"), {key}));
    // The empty class never makes anything; Answer lends m_userInstance instead.
    Add(key, std::make_unique<TIntfItem>(iid, TIntfClass(), ilUser, object));
}

void TIntfFactory::UnRegIntf(const TIntfId& iid)
{
    UnRegIntf(iid.Text());
}

void TIntfFactory::UnRegIntf(const QString& name)
{
    const QString key = IndexKey(name);
    // A linear scan gives the position RemoveAt needs; keys are unique because registration
    // rejects duplicates, so the first match is the only one.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (IndexKey(m_items[i].first) == key) {
            RemoveAt(i);
            return;
        }
    }
}

std::unique_ptr<IInterface> TIntfFactory::CreateIntfObj(const TIntfItem& item) const
{
    // Only objects made for an ilAuto lookup are flagged reference-counted.
    return item.IntfClass().Create(item.Lifecycle() == ilAuto);
}

std::shared_ptr<IInterface> TIntfFactory::Answer(TIntfItem& item)
{
    switch (item.m_lifecycle) {
    case ilAuto: {
        // The unique_ptr becomes an owning shared_ptr; only a weak_ptr is kept, so the object goes
        // with the caller's last copy.
        std::shared_ptr<IInterface> made = CreateIntfObj(item);
        item.m_autoInstance = made;
        return made;
    }
    case ilSys:
        // Made on the first lookup only; if Create raises, m_sysInstance stays empty and the next
        // lookup tries again.
        if (!item.m_sysInstance)
            item.m_sysInstance = CreateIntfObj(item);
        return Borrowed(item.m_sysInstance.get());
    case ilUser:
        return Borrowed(item.m_userInstance);
    }
    return {};
}

bool TIntfFactory::GetSpecifyIntf(const TIntfId& iid, std::shared_ptr<IInterface>& object, QString& errorText)
{
    errorText.clear();
    object.reset();
    const QString key = iid.Text();
    TIntfItem* item = Find(key);
    if (!item) {
        errorText = Format(QStringLiteral("未找到接口%s!"), {key});
        return false;
    }
    try {
        std::shared_ptr<IInterface> answer = Answer(*item);
        // A hand-built TIntfClass can declare identifiers its objects do not answer; such an
        // answer is refused, and an ilAuto object is freed when answer leaves scope.
        if (!iid.IsAnsweredBy(answer.get())) {
            errorText = QStringLiteral("接口类未实现指定接口！");
            return false;
        }
        object = std::move(answer);
        return true;
    } catch (const std::exception& e) {
        errorText = Format(QStringLiteral("获取接口[%s]出错：%s"), {key, ExceptionMessage(e)});
    } catch (...) {
        errorText = Format(QStringLiteral("获取接口[%s]出错：%s"), {key, QStringLiteral("unknown exception")});
    }
    return false;
}

bool TIntfFactory::GetSpecifyIntf(const TIntfId& iid, std::shared_ptr<IInterface>& object)
{
    QString errorText;
    return GetSpecifyIntf(iid, object, errorText);
}

bool TIntfFactory::GetSpecifyIntf(const QString& name, std::shared_ptr<IInterface>& object)
{
    object.reset();
    TIntfItem* item = Find(name);
    if (!item)
        return false;
    // The registration's own identifier is used, so a named registration is checked against the
    // interface it was registered for.
    const TIntfId iid = item->IID();
    std::shared_ptr<IInterface> answer;
    try {
        answer = Answer(*item);
    } catch (...) {
        return false;
    }
    if (!iid.IsAnsweredBy(answer.get()))
        return false;
    object = std::move(answer);
    return true;
}

void TIntfFactory::HandleIntfLifecycle()
{
    BeforeHandleIntfLifecycle();
    // Walks from the end so removals do not shift unvisited positions; the bound check is needed
    // because freeing one service may unregister others and shrink the list.
    for (size_t i = m_items.size(); i-- > 0;) {
        if (i < m_items.size() && m_items[i].second->Lifecycle() == ilSys)
            RemoveAt(i);
    }
}

void TIntfFactory::RaiseNotBorrowable(const QString& key)
{
    throw EGetSpecifyIntfException(
        Format(QStringLiteral("接口[%s]每次请求都生成新对象，不能借用!"), {key}));
}

// ---- RegUser ------------------------------------------------------------------------

TRegistration RegUser(TIntfFactory& registry, const TIntfId& iid, IInterface* object)
{
    // Registration comes first, so a rejected object raises before any handle exists; nullptr
    // gives an empty handle.
    registry.RegIntf(iid, object);
    if (!object)
        return {};
    const QString key = iid.Text();
    TIntfFactory* target = &registry;
    // The lambda captures the key text, not the item, so it removes whatever registration holds
    // that key when the handle runs.
    return TRegistration(target, [target, key] { target->UnRegIntf(key); });
}
