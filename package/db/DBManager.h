#pragma once

#include "package/registry/IntfObj.h"
#include "package/intf/ManagerIntf.h"

#include <memory>
#include <vector>

class TDB;

// Makes the database connections of TSys and owns them; freeing the manager
// closes and frees every connection still in its list.
class QUENDA_EXPORT TDBManager : public TIntfObj, public virtual IDBManager
{
public:
    using OwnIntfs = TIntfList<IDBManager>;

    TDBManager();
    ~TDBManager() override;

    IDB* CreateDB() override;
    // Frees the connection when this manager made it; anything else is left alone.
    void DeleteDB(IDB* connection) override;

    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TDB>> m_items;
};
