#pragma once

// A scratch program folder for the main window: the build's SysData.mdb and
// App.xml, the fixture plug-ins on request, definitions written by the test,
// and a main window whose dialog service records instead of showing boxes.

#include "shell/app/TfrmMain.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/RecordingDialog.h"

#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <limits>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace shelltest {

// The main window with the recording dialog service registered in place of
// the real one as soon as the services are there.
class TestWindow : public TfrmMain
{
public:
    explicit TestWindow(fakes::RecordingDialog& dialog) : m_dialog(dialog) {}
    void Initialize() override
    {
        sys().UnRegIntf(TIntfId::Of<IDialog>());
        m_reg = RegUser<IDialog>(sys(), &m_dialog);
        TfrmMain::Initialize();
    }
    void ReleaseDialog() { m_reg.Release(); }

private:
    fakes::RecordingDialog& m_dialog;
    TRegistration m_reg;
};

// An Argon2id hash made quickly (the program verifies it like any other).
inline QString QuickHash(const QString& password)
{
    if (sodium_init() < 0)
        return {};
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), size_t(utf8.size()), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN)
        != 0)
        return {};
    return QString::fromLatin1(hash);
}

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RenewSys();
        ASSERT_TRUE(m_dir.isValid());
        QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath("device/xml"));
        ASSERT_TRUE(root.mkpath("test/xml"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/SysData.mdb"), Path("SysData.mdb")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/App.xml"), Path("App.xml")));
        QFile::setPermissions(Path("SysData.mdb"), QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(Path("App.xml"), QFile::ReadOwner | QFile::WriteOwner);
        TSysRootIntfObj::SetProgramFolder(m_dir.path() + "/");
        qputenv("OSTRANA_FIXTURE_LOG", Path("fixture.log").toUtf8());
    }
    void TearDown() override
    {
        if (m_window) {
            m_window->FormDestroy();
            m_window->ReleaseDialog();
            m_window.reset();
        }
        m_preReg.Release();
        RenewSys();
        qunsetenv("OSTRANA_FIXTURE_LOG");
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    TestWindow& Window()
    {
        if (!m_window)
            m_window = std::make_unique<TestWindow>(dialog);
        return *m_window;
    }

    // Runs the statements on the scratch SysData.mdb; those with "?" get the values.
    void Sql(const QStringList& statements, const QVariantList& values = {})
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shellfixture"));
            db.setDatabaseName(Path("SysData.mdb"));
            ASSERT_TRUE(db.open());
            for (const QString& statement : statements) {
                QSqlQuery q(db);
                q.prepare(statement);
                if (statement.contains('?')) {
                    for (const QVariant& v : values)
                        q.addBindValue(v);
                }
                EXPECT_TRUE(q.exec()) << qPrintable(statement) << ": " << qPrintable(q.lastError().text());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("shellfixture"));
    }
    // The first column of every row of a query on the scratch SysData.mdb.
    QStringList Column(const QString& statement)
    {
        QStringList result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shellprobe"));
            db.setDatabaseName(Path("SysData.mdb"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << qPrintable(q.lastError().text());
            while (q.next())
                result.append(q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("shellprobe"));
        return result;
    }
    void SetParam(const QString& id, const QString& value)
    {
        Sql({"INSERT OR REPLACE INTO SysParam (id, chs, value) VALUES (?, ?, ?)"}, {id, id, value});
    }
    // The stored administrator logs in without a dialog.
    void AutoLogin()
    {
        SetParam("USERID", OSTRANA_ADMIN_ACCOUNT);
        SetParam("USERAUTO", "True");
    }

    void InstallTestPlugin()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(SHELL_FIXTURES "/test/ShellFixTest.so"), Path("test/ShellFixTest.so")));
    }
    void InstallDevicePlugin()
    {
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(SHELL_FIXTURES "/device/ShellFixDevice.so"), Path("device/ShellFixDevice.so")));
    }
    // A packed definition with the root element, key, display text, type and further attributes.
    void WriteDefinition(const QString& file, const char* rootName, const QString& key, const QString& display,
                         const QString& type, const QList<QPair<QString, QString>>& attributes = {})
    {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child(rootName);
        root.append_attribute("key").set_value(key.toUtf8().constData());
        root.append_attribute("chs").set_value(display.toUtf8().constData());
        root.append_attribute("value").set_value(type.toUtf8().constData());
        for (const auto& [name, value] : attributes)
            root.append_attribute(name.toUtf8().constData()).set_value(value.toUtf8().constData());
        ASSERT_TRUE(SaveXMLFile(doc, Path(file)));
    }
    void WriteTest(const QString& key, const QString& display, const QString& category,
                   const QList<QPair<QString, QString>>& more = {})
    {
        QList<QPair<QString, QString>> attributes{{"category", category}};
        attributes += more;
        WriteDefinition("test/xml/" + key + ".xml", "TEST", key, display, "ShellFixTest.so", attributes);
    }
    void WriteDevice(const QString& key, const QString& display, bool connects = true)
    {
        QList<QPair<QString, QString>> attributes;
        if (!connects)
            attributes.append(qMakePair(QString("connect"), QString("fail")));
        WriteDefinition("device/xml/" + key + ".xml", "DEVICE", key, display, "ShellFixDevice.so", attributes);
    }
    // The lines the fixtures logged so far; the log is emptied.
    QStringList TakeLog()
    {
        QFile file(Path("fixture.log"));
        QStringList lines;
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        file.close();
        file.remove();
        return lines;
    }
    // TIME of the scratch App.xml (the tick in seconds), as the start-up reads it.
    void SetTick(const char* seconds)
    {
        pugi::xml_document app;
        ASSERT_TRUE(LoadXMLFile(app, Path("App.xml")));
        pugi::xml_node time = app.document_element().child("APPCONFIG").find_child_by_attribute("key", "TIME");
        ASSERT_TRUE(time);
        time.attribute("value").set_value(seconds);
        ASSERT_TRUE(SaveXMLFile(app, Path("App.xml")));
    }

    static constexpr int kAnyTicks = std::numeric_limits<int>::max();
    // The program's own timer and event loop at work while the test waits:
    // the event loop turns (timers, posted calls, dialogs opened by a tick)
    // until the condition holds after a tick of the main window's timer
    // (afterTick run before it is looked at; it is looked at once before
    // the first tick too). False once limitMs have passed or maxTicks ticks
    // came first, or when the timer does not run.
    bool TicksUntil(const std::function<bool()>& done, int limitMs, int maxTicks = kAnyTicks,
                    const std::function<void()>& afterTick = {})
    {
        if (done())
            return true;
        QTimer* timer = Window().tmr1();
        if (!timer->isActive() || maxTicks <= 0)
            return false;
        QEventLoop loop;
        bool held = false;
        int ticks = 0;
        // Connected after the window's own slot: run once the tick is done.
        const QMetaObject::Connection watch = QObject::connect(timer, &QTimer::timeout, &loop, [&] {
            if (afterTick)
                afterTick();
            held = done();
            if (held || ++ticks >= maxTicks)
                loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(limitMs);
        loop.exec();
        QObject::disconnect(watch);
        return held;
    }
    // The event loop turned until the main window's timer ticked n times;
    // false when limitMs passed first.
    bool Ticks(int n, int limitMs = 10000)
    {
        int seen = 0;
        return TicksUntil([&seen, n] { return seen >= n; }, limitMs, kAnyTicks, [&seen] { ++seen; });
    }

    // The recording dialog in the registry before the start-up registers the
    // services (for a start-up that fails before).
    void RecordDialogsEarly() { m_preReg = RegUser<IDialog>(sys(), &dialog); }

    // Runs the action on the next modal dialog once it shows.
    static void WhenModal(std::function<void(QWidget*)> action)
    {
        auto* poll = new QTimer(qApp);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, action] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                poll->stop();
                poll->deleteLater();
                action(modal);
            }
        });
        poll->start();
    }

    fakes::RecordingDialog dialog;
    QTemporaryDir m_dir;
    std::unique_ptr<TestWindow> m_window;
    TRegistration m_preReg;
};

} // namespace shelltest
