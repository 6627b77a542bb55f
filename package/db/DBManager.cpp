/*
 * Keeps each TDB it creates in a vector of unique_ptrs. CreateDB hands out a borrowed pointer,
 * DeleteDB finds it by address and frees it, and the destructor passes the remainder to
 * ClearListO.
 */
#include "package/db/DBManager.h"

#include "package/db/DB.h"
#include "package/files/SysFunction.h"

TDBManager::TDBManager() = default;

TDBManager::~TDBManager()
{
    ClearListO(m_items);
}

IDB* TDBManager::CreateDB()
{
    m_items.push_back(std::make_unique<TDB>());
    return m_items.back().get();
}

void TDBManager::DeleteDB(IDB* connection)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (static_cast<IDB*>(it->get()) == connection) {
            std::unique_ptr<TDB> gone = std::move(*it);
            m_items.erase(it);
            return;
        }
    }
}
