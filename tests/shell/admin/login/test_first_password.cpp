// An account without a password (the administrator of an installation built
// without one): the login asks for a new password, stores only its hash, and
// the next login checks it; nothing typed at the login opens it.
#include "tests/support/AdminFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ShellFixture.h"

#include "shell/admin/login/LoginCheck.h"
#include "package/db/DB.h"
#include "package/db/SysData.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace shelltest;

namespace {

using TResult = TLoginCheck::TResult;

// A login as the program makes it: its own connection and system tables on the file.
class TLoginTables
{
public:
    // Each instance opens its own connection and reads the account entries once, here. A second
    // instance made later sees only what the first one stored in the file, which is how the test
    // checks that a password persists.
    explicit TLoginTables(const QString& file)
    {
        // A failed connection is recorded as a test failure, but construction still goes on.
        EXPECT_TRUE(m_db.Connect(GetAccessStrConn(file)));
        m_sysData = std::make_unique<TSysData>(&m_db);
        // Check and SetPassword both receive this same vector. The test accepts the new password
        // through the same object right after setting it, so the entries it reads must reflect the
        // change.
        m_entries = TLoginCheck::ListEntries(*m_sysData->User());
    }
    TResult Check(const QString& account, const QString& typed)
    {
        return TLoginCheck::Check(*m_sysData, m_entries, account, typed);
    }
    bool SetPassword(const QString& account, const QString& password)
    {
        return TLoginCheck::SetPassword(*m_sysData, m_entries, account, password);
    }

private:
    // m_db is declared before m_sysData, so it is destroyed after it. The TSysData built over
    // &m_db never outlives its connection.
    TDB m_db;
    std::unique_ptr<TSysData> m_sysData;
    std::vector<TLoginCheck::TEntry> m_entries;
};

// findChild searches all descendants by object name, so fields nested in layouts or panels are
// found too.
void Fill(QWidget* form, const char* name, const QString& text)
{
    form->findChild<QLineEdit*>(name)->setText(text);
}

// click() emits clicked synchronously. Any modal dialog the button opens runs, and its handler
// completes, before this returns.
void Click(QWidget* form, const char* name)
{
    form->findChild<QPushButton*>(name)->click();
}

} // namespace

// Starts each test with three accounts without a password. The administrator has '' and is not
// disabled. 'off' is a disabled system account with NULL. 'op' is an enabled non-system account
// with NULL.
class FirstPassword : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Sql({"UPDATE \"User\" SET pwd = '' WHERE zh = ?"}, {QString(OSTRANA_ADMIN_ACCOUNT)});
        Sql({"INSERT INTO \"User\" (id, roleid, chs, zh, pwd, issys, disable) VALUES ('off', 'ADMIN', '停用', 'off', NULL, 1, 1)"});
        Sql({"INSERT INTO \"User\" (id, roleid, chs, zh, pwd, issys, disable) VALUES ('op', 'ADMIN', '操作员', 'op', NULL, 0, 0)"});
    }
    // coalesce makes NULL and '' read alike. value(0) yields an empty string if the query returns
    // no row.
    QString StoredHash() { return Column("SELECT coalesce(pwd, '') FROM \"User\" WHERE zh = '" OSTRANA_ADMIN_ACCOUNT "'").value(0); }
    bool StoredPasswordIs(const QString& password)
    {
        // An encoded hash string is plain ASCII, so Latin-1 keeps it unchanged. The typed text is
        // passed as UTF-8 bytes, so this matches only a hash made over those same bytes.
        const QByteArray hash = StoredHash().toLatin1();
        const QByteArray typed = password.toUtf8();
        // libsodium returns 0 only on a match. An empty or malformed stored string fails to
        // verify, so it reads as false.
        return crypto_pwhash_str_verify(hash.constData(), typed.constData(), size_t(typed.size())) == 0;
    }
    // Opens the login dialog of the start-up, types the administrator and a password, and clicks OK.
    static void LoginAsAdministrator(QWidget* login)
    {
        // The password typed here must not matter: for this account the login goes on to the
        // set-password dialog whatever is typed.
        login->findChild<QComboBox*>("cbbZH")->setEditText(OSTRANA_ADMIN_ACCOUNT);
        Fill(login, "tePWD", "anything");
        Click(login, "btn3");
    }
};

// The empty-password rule is checked first, so ("", "x") reports empty rather than mismatch. The
// comparison is case-sensitive ("Abc" against "abc"). An empty confirmation under a non-empty
// password is a mismatch. An empty expected string means the pair is accepted.
TEST_F(FirstPassword, NewPasswordChecks)
{
    const struct
    {
        const char *password, *confirmation, *error;
    } cases[] = {
        {"", "", "密码不能为空!"},
        {"", "x", "密码不能为空!"},
        {"n3w", "n3x", "两次输入的密码不一致!"},
        {"Abc", "abc", "两次输入的密码不一致!"},
        {"n3w", "", "两次输入的密码不一致!"},
        {"n3w", "n3w", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLoginCheck::NewPasswordError(c.password, c.confirmation), QString::fromUtf8(c.error))
            << c.password << " / " << c.confirmation;
}

// The inner scope destroys the first connection before the second is opened.
TEST_F(FirstPassword, NothingTypedOpensTheAccountUntilItsPasswordIsSetThenTheHashIsChecked)
{
    {
        TLoginTables login(Path("SysData.mdb"));
        // Even "admin" and the empty string give NoPassword. No typed text opens the account.
        for (const char* typed : {"", "admin", "anything"})
            EXPECT_EQ(login.Check(OSTRANA_ADMIN_ACCOUNT, typed), TResult::NoPassword) << typed;
        // Only the enabled system account is offered a first password. The disabled one and the
        // operator are refused, and SetPassword declines them.
        EXPECT_EQ(login.Check("off", ""), TResult::Refused) << "a disabled account without password";
        EXPECT_FALSE(login.SetPassword("off", "n3w"));
        EXPECT_EQ(login.Check("op", ""), TResult::Refused) << "an operator without password waits for the user editor";
        EXPECT_FALSE(login.SetPassword("op", "n3w"));
        // An empty new password is refused, and the column stays empty.
        EXPECT_FALSE(login.SetPassword(OSTRANA_ADMIN_ACCOUNT, ""));
        EXPECT_EQ(StoredHash(), "");

        // Fatal here because every following check depends on a stored hash.
        ASSERT_TRUE(login.SetPassword(OSTRANA_ADMIN_ACCOUNT, "n3w"));
        // The encoded Argon2id string is stored, not the password itself.
        EXPECT_TRUE(StoredHash().startsWith("$argon2id$")) << "only the hash is stored";
        EXPECT_TRUE(StoredPasswordIs("n3w"));
        EXPECT_EQ(login.Check(OSTRANA_ADMIN_ACCOUNT, "n3w"), TResult::Accepted);
        EXPECT_FALSE(login.SetPassword(OSTRANA_ADMIN_ACCOUNT, "other")) << "a set password is not replaced here";
    }
    // A fresh connection and entry list prove the hash was written to the file.
    TLoginTables next(Path("SysData.mdb"));
    EXPECT_EQ(next.Check(OSTRANA_ADMIN_ACCOUNT, "n3w"), TResult::Accepted);
    // Once a password is set, the empty string is refused, and so is a different case ("N3W").
    for (const char* typed : {"", "N3W", "anything", "other"})
        EXPECT_EQ(next.Check(OSTRANA_ADMIN_ACCOUNT, typed), TResult::Refused) << typed;
    EXPECT_EQ(Column("SELECT coalesce(pwd, '') FROM \"User\" WHERE id = 'off'"), QStringList({""}));
}

// Both handlers are registered before FormCreate shows the login. The set-password handler is
// registered before the login's OK is clicked, because that click blocks inside the second dialog
// until the handler closes it.
TEST_F(FirstPassword, TheLoginAsksForTheNewPasswordRefusesMismatchAndEmptyAndLogsIn)
{
    TestWindow& w = Window();
    WhenModal([&](QWidget* login) {
        WhenOtherModal(login, [&](QWidget* setting) {
            EXPECT_EQ(setting->windowTitle(), "设置密码");
            SaveScreenshot(*setting, "set-password");
            Fill(setting, "tePWD1", "n3w");
            Fill(setting, "tePWD2", "n3x");
            Click(setting, "btn3");
            // The error is reported through the dialog service, recorded in dialog.calls, and the
            // dialog stays open for another try.
            EXPECT_TRUE(setting->isVisible()) << "a mismatch keeps the dialog open";
            Fill(setting, "tePWD1", "");
            Fill(setting, "tePWD2", "");
            Click(setting, "btn3");
            EXPECT_TRUE(setting->isVisible());
            // Nothing is written until a pair passes the checks.
            EXPECT_EQ(StoredHash(), "");
            Fill(setting, "tePWD1", "n3w");
            Fill(setting, "tePWD2", "n3w");
            Click(setting, "btn3");
        });
        LoginAsAdministrator(login);
    });
    w.FormCreate();

    EXPECT_FALSE(w.Terminated());
    EXPECT_EQ(sys().UserID(), OSTRANA_ADMIN_ACCOUNT);
    // Exactly the two refusals, in the order they were made. The final valid OK adds no message.
    EXPECT_EQ(dialog.calls, QStringList({"error: 两次输入的密码不一致!", "error: 密码不能为空!"}));
    EXPECT_TRUE(StoredPasswordIs("n3w"));
    TLoginTables next(Path("SysData.mdb"));
    EXPECT_EQ(next.Check(OSTRANA_ADMIN_ACCOUNT, "n3w"), TResult::Accepted);
    EXPECT_EQ(next.Check(OSTRANA_ADMIN_ACCOUNT, "anything"), TResult::Refused);
}

// btn1 cancels the set-password dialog and returns to the login, whose own btn1 then ends
// start-up. The main window terminates and no hash is written.
TEST_F(FirstPassword, CancellingTheNewPasswordLogsNothingInAndStoresNothing)
{
    TestWindow& w = Window();
    WhenModal([&](QWidget* login) {
        WhenOtherModal(login, [&](QWidget* setting) {
            Fill(setting, "tePWD1", "n3w");
            Fill(setting, "tePWD2", "n3w");
            Click(setting, "btn1");
        });
        LoginAsAdministrator(login);
        EXPECT_TRUE(login->isVisible()) << "back at the login";
        Click(login, "btn1");
    });
    w.FormCreate();

    EXPECT_TRUE(w.Terminated());
    EXPECT_EQ(StoredHash(), "");
    EXPECT_EQ(dialog.calls, QStringList());
}
