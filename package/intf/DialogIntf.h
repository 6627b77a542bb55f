#pragma once

#include "package/intf/Intf.h"

#include <QString>
#include <QVariantList>
#include <exception>

// The dialog service: messages, errors and questions to the operator.
// Formats take the patterns of the message texts ("%s", "%d", ...) and are
// filled by Format() of SysFunction, never by printf.
class QUENDA_EXPORT IDialog : public virtual IInterface
{
public:
    static constexpr const char* IID = "{54C2C486-0AE0-403B-86E6-62914F7DCCCD}";
    // Information box captioned "系统提示".
    virtual void ShowMessage(const QString& text) = 0;
    virtual void ShowMessageFmt(const QString& format, const QVariantList& args) = 0;
    virtual void ShowInfo(const QString& text) = 0;
    // Error box captioned "出错提示".
    virtual void ShowError(const QString& text) = 0;
    virtual void ShowError(const std::exception& error) = 0;
    virtual void ShowErrorFmt(const QString& format, const QVariantList& args) = 0;
    // Warning box captioned "系统提示".
    virtual void Warning(const QString& text) = 0;
    // OK/Cancel question; true on OK.
    virtual bool Confirm(const QString& caption, const QString& text) = 0;
    // Yes/No question; true on Yes.
    virtual bool Ask(const QString& caption, const QString& text) = 0;
    // Input query; true when accepted, value then holds the entry.
    virtual bool InputBox(const QString& caption, const QString& prompt, QString& value) = 0;
};
