/*
 * Implements the dialog service by handing each call to MessageDlg with a fixed caption, box type
 * and button set, or to a QInputDialog for text input. The Fmt variants format their arguments
 * first and then take the plain path; ShowInfo is the same as ShowMessage. Confirm and Ask turn
 * the modal result into a bool.
 */
#include "package/ui/Dialogs.h"

#include "package/ui/MessageForm.h"
#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"

#include <QInputDialog>

void TDialogs::ShowMessage(const QString& text)
{
    MessageDlg(text, DialogsMsg::SPrompt, mtInformation, mbOK);
}

void TDialogs::ShowMessageFmt(const QString& format, const QVariantList& args)
{
    ShowMessage(Format(format, args));
}

void TDialogs::ShowInfo(const QString& text)
{
    ShowMessage(text);
}

void TDialogs::ShowError(const QString& text)
{
    MessageDlg(text, DialogsMsg::SErrPrompt, mtError, mbOK);
}

void TDialogs::ShowError(const std::exception& error)
{
    ShowError(ExceptionMessage(error));
}

void TDialogs::ShowErrorFmt(const QString& format, const QVariantList& args)
{
    ShowError(Format(format, args));
}

void TDialogs::Warning(const QString& text)
{
    MessageDlg(text, DialogsMsg::SPrompt, mtWarning, mbOK);
}

bool TDialogs::Confirm(const QString& caption, const QString& text)
{
    // Only mrOk counts as true; every other result, including mrNone for a box closed without a
    // click, gives false.
    return MessageDlg(text, caption, mtConfirmation, mbOK | mbCancel) == mrOk;
}

bool TDialogs::Ask(const QString& caption, const QString& text)
{
    return MessageDlg(text, caption, mtConfirmation, mbYes | mbNo) == mrYes;
}

bool TDialogs::InputBox(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog;
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(DialogsMsg::SMsgDlgOK);
    dialog.setCancelButtonText(DialogsMsg::SMsgDlgCancel);
    // On Cancel the caller's value is left as it was, so its earlier input survives.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}
