#pragma once

#include "package/registry/IntfObj.h"
#include "package/intf/DialogIntf.h"

// The dialog service over the system's message boxes (MessageForm): every
// message, error and question of the system goes through it. Registered
// ilAuto; it has no state of its own.
class QUENDA_EXPORT TDialogs : public TIntfObj, public virtual IDialog
{
public:
    using OwnIntfs = TIntfList<IDialog>;

    void ShowMessage(const QString& text) override;
    void ShowMessageFmt(const QString& format, const QVariantList& args) override;
    void ShowInfo(const QString& text) override;
    void ShowError(const QString& text) override;
    // Shows only the exception's message text.
    void ShowError(const std::exception& error) override;
    void ShowErrorFmt(const QString& format, const QVariantList& args) override;
    void Warning(const QString& text) override;
    // OK/Cancel; Escape or the close button count as Cancel.
    bool Confirm(const QString& caption, const QString& text) override;
    // Yes/No; Escape or the close button count as No.
    bool Ask(const QString& caption, const QString& text) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
};
