#pragma once

// A dialog service for tests: records every message and answers questions
// from a queue (true when empty of answers), so no test waits on a box.
// Register it in place of TDialogs:
//   TRegistration reg = RegUser<IDialog>(sys(), &dialog);

#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"
#include "package/intf/DialogIntf.h"

#include <QStringList>

#include <deque>
#include <functional>

namespace fakes {

class RecordingDialog : public virtual IDialog
{
public:
    // "kind: text" per call, kind one of message, info, error, warning, confirm, ask, input.
    QStringList calls;
    std::deque<bool> answers;
    QString inputValue;
    // Runs while a question is open (with its text), as the event loop of a
    // modal box would: a test ticks the timer or waits there.
    std::function<void(const QString& text)> whileAsked;
    // Runs while an error box is open (with its text), likewise.
    std::function<void(const QString& text)> whileError;
    // When set, every call is also shown through it (the system's own modal
    // boxes, as the program shows them), and a question takes its answer
    // from there instead of the queue.
    IDialog* shows = nullptr;

    void ShowMessage(const QString& text) override
    {
        calls << QStringLiteral("message: ") + text;
        if (shows)
            shows->ShowMessage(text);
    }
    void ShowMessageFmt(const QString& format, const QVariantList& args) override { ShowMessage(Format(format, args)); }
    void ShowInfo(const QString& text) override
    {
        calls << QStringLiteral("info: ") + text;
        if (shows)
            shows->ShowInfo(text);
    }
    void ShowError(const QString& text) override
    {
        calls << QStringLiteral("error: ") + text;
        if (whileError)
            whileError(text);
        if (shows)
            shows->ShowError(text);
    }
    void ShowError(const std::exception& error) override { ShowError(ExceptionMessage(error)); }
    void ShowErrorFmt(const QString& format, const QVariantList& args) override { ShowError(Format(format, args)); }
    void Warning(const QString& text) override
    {
        calls << QStringLiteral("warning: ") + text;
        if (shows)
            shows->Warning(text);
    }
    bool Confirm(const QString& caption, const QString& text) override
    {
        calls << QStringLiteral("confirm: %1|%2").arg(caption, text);
        return shows ? shows->Confirm(caption, text) : Next();
    }
    bool Ask(const QString& caption, const QString& text) override
    {
        calls << QStringLiteral("ask: %1|%2").arg(caption, text);
        if (whileAsked)
            whileAsked(text);
        return shows ? shows->Ask(caption, text) : Next();
    }
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override
    {
        calls << QStringLiteral("input: %1|%2").arg(caption, prompt);
        if (shows)
            return shows->InputBox(caption, prompt, value);
        const bool accepted = Next();
        if (accepted)
            value = inputValue;
        return accepted;
    }

private:
    bool Next()
    {
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace fakes
