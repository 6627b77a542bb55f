#pragma once

#include <QString>

#include <memory>
#include <vector>

class IDB;
class TDataSet;

// One role as the role dialogs carry it.
struct TRoleData
{
    QString id;
    QString chs;
    QString eng;
    bool issys = false;
};

// The roles of the system database edited in a batch: every change waits in
// memory until Save writes all of them in one transaction; dropping the
// editor without saving discards them.
class TRoleEditor
{
public:
    // Reads the table Role through the connection (borrowed).
    explicit TRoleEditor(IDB& db);
    ~TRoleEditor();

    // The roles in table order, pending changes included.
    std::vector<TRoleData> Roles() const;
    // Adds a role under a new id; returns it with that id.
    TRoleData Add(TRoleData role);
    // Writes the role's texts and flag into the row of its id.
    void Change(const TRoleData& role);
    // Empty when the role may be deleted, else the reason to show: a system
    // role only by a logged-in system administrator ("系统角色不可以删除!"),
    // and never the last system-administrator role.
    QString CheckDelete(const TRoleData& role, const QString& operatorAccount) const;
    void Delete(const QString& id);
    // Empty when the changed role may be written, else the reason to show:
    // the last system-administrator role keeps its flag.
    QString CheckChange(const TRoleData& changed) const;
    bool Pending() const;
    // Writes every pending change in one transaction, then has the shared
    // Role and Power tables read again. Raises when the write fails (every
    // change then stays pending).
    void Save();

    // True when the account is a system user or a member of a system role.
    static bool IsSystemAdministrator(IDB& db, const QString& account);

private:
    IDB& m_db;
    std::unique_ptr<TDataSet> m_roles;
};
