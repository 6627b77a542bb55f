#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QAction;

// The action list of the main window: one QAction per command ("actRun"),
// made from a fixed table with the command's caption, and the buttons bound
// to a command. A button is a QAction of its own (its name, caption, tag and
// hint) whose enabled state follows its command; triggering it runs the
// command with the button as sender, so a handler reads the device, test or
// skin from the hint of the button that fired it.
//
// Every command runs inside a guard: what a handler raises is reported
// through the error report given to the list and goes no further.
// A command whose window is not part of the program yet stays disabled, and
// so does one the logged-in account has no right to, whatever the test
// state says; executed anyway, the latter is refused with a message.
class TMainActions : public QObject
{
    Q_OBJECT
public:
    using THandler = std::function<void(QAction* sender)>;
    using TErrorReport = std::function<void(const QString& message)>;

    explicit TMainActions(QObject* owner, TErrorReport report);

    // The command of that name; nullptr when there is none.
    QAction* Action(const QString& name) const;
    QStringList ActionNames() const { return m_order; }
    // False for a command whose window or service is not part of the program yet.
    bool IsAvailable(const QString& name) const { return !m_unavailable.contains(name); }

    void SetHandler(const QString& name, THandler handler);
    // Runs the command's handler with the sender (the command itself when
    // null), inside the guard. A command the account has no right to is
    // refused ("没有权限:" and its caption through the error report); a
    // disabled command or one without handler does nothing.
    void Execute(const QString& name, QAction* sender = nullptr);
    // Enables the command and its buttons as far as the test state goes; an
    // unavailable command and one the account has no right to stay disabled.
    void SetEnabled(const QString& name, bool enabled);
    // The account's right to the command; without it the command is
    // disabled, and enabled again as the test state says once it is given.
    void SetPermitted(const QString& name, bool permitted);
    bool IsPermitted(const QString& name) const { return !m_denied.contains(name); }

    // A new button bound to the command; caption empty: the command's caption.
    QAction* MakeButton(QObject* parent, const QString& objectName, const QString& command,
                        const QString& caption = QString(), int tag = 0, const QString& hint = QString());

    // The hint and tag a button carries.
    static QString Hint(const QAction* action);
    static void SetHint(QAction* action, const QString& hint);
    static int Tag(const QAction* action);
    static void SetTag(QAction* action, int tag);
    // The command a button is bound to (its own name for a command).
    static QString Command(const QAction* action);

private:
    void Add(const QString& name, const QString& caption, bool available, const QString& hint = QString());
    // The command enabled exactly when its state, its availability and the account's right allow.
    void ApplyEnabled(const QString& name);

    TErrorReport m_report;
    QHash<QString, QAction*> m_actions;
    QStringList m_order;
    QSet<QString> m_unavailable;
    QSet<QString> m_denied;            // commands the account has no right to
    QHash<QString, bool> m_stateEnabled; // as the test state enables them (true when never set)
    QHash<QString, THandler> m_handlers;
};
