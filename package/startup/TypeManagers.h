#pragma once

#include "package/registry/IntfObj.h"
#include "package/intf/ManagerIntf.h"

#include <memory>
#include <vector>

// The registered device or test types, keyed by the plug-in's module file
// name ("Vek.so"), in the order of registration; keys compare without letter
// case and the first wins. The manager owns the type objects: unregistering
// a type frees it, and with it its devices or tests.
template <class IType, class IManager, class TClass>
class QUENDA_EXPORT TTypeManager : public virtual IManager
{
public:
    ~TTypeManager() override { Clear(); }

    int Count() const override { return int(m_items.size()); }
    int IndexOf(const QString& key) const override;
    // Raises EListError outside the list.
    IType* GetItem(int index) override;
    // Makes the type object under the key; a known key raises key + " Is Exists ！".
    void Reg(const QString& key, const TClass& typeClass) override;
    // Frees and removes the type; an unknown key does nothing.
    void UnReg(const QString& key) override;
    // The registered keys, in order.
    QStringList Keys() const;

protected:
    void Clear();

private:
    struct Entry
    {
        QString key;
        std::unique_ptr<IType> object;
    };
    std::vector<Entry> m_items;
};

class QUENDA_EXPORT TDeviceTypeManager
    : public TIntfObj, public TTypeManager<IDeviceType, IDeviceTypeManager, TDeviceTypeClass>
{
public:
    using OwnIntfs = TIntfList<IDeviceTypeManager>;
    TDeviceTypeManager();
    ~TDeviceTypeManager() override;
};

class QUENDA_EXPORT TTestTypeManager
    : public TIntfObj, public TTypeManager<ITestType, ITestTypeManager, TTestTypeClass>
{
public:
    using OwnIntfs = TIntfList<ITestTypeManager>;
    TTestTypeManager();
    ~TTestTypeManager() override;
};
