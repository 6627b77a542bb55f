#pragma once

#include "shell/admin/users/RoleEditor.h"

#include <QString>

#include <memory>
#include <vector>

class IDB;
class TDataSet;

// One user as the user dialogs carry it. password is what the operator typed
// in the editor: empty and untouched keeps the stored hash.
struct TUserData
{
    QString id;
    QString roleid;
    QString chs;
    QString eng;
    QString zh;
    bool issys = false;
    bool disable = false;
    bool passwordTouched = false;
    QString password;
};

// The users of the system database, without the system users, edited in a
// batch like the roles. Passwords are stored as Argon2id hashes only.
class TUserEditor
{
public:
    // Reads the roles and the users (issys = 0) through the connection (borrowed).
    explicit TUserEditor(IDB& db);
    ~TUserEditor();

    std::vector<TRoleData> Roles() const;
    // The users of the role in table order; an empty role id gives every user.
    std::vector<TUserData> Users(const QString& roleId) const;
    // Empty when the account may be stored for the user of that id (empty id:
    // a new user), else the reason: an empty account, or one another user
    // (system users included) already has, letter case ignored.
    QString CheckAccount(const QString& id, const QString& account) const;
    // Adds the user under a new id with the hash of its password; returns the id.
    QString Add(const TUserData& user);
    // Writes the user's fields into its row; the hash only when the password was touched.
    void Change(const TUserData& user);
    void Delete(const QString& id);
    bool Pending() const;
    // Writes every pending change in one transaction, then has the shared
    // User table read again. Raises when the write fails (changes stay pending).
    void Save();

private:
    IDB& m_db;
    std::unique_ptr<TDataSet> m_roles;
    std::unique_ptr<TDataSet> m_users;
};
