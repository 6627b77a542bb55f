/*
 * Wraps a modal confirmation dialog with a single overwrite check box. Ask creates it, runs exec,
 * and copies the box's state into the caller's flag only when the user confirms.
 */
#include "plugins/testmethod/ui/online/TfrmOnLineUploadPrompt.h"

#include "ui_TfrmOnLineUploadPrompt.h"

namespace TestMethod {

TfrmOnLineUploadPrompt::TfrmOnLineUploadPrompt(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmOnLineUploadPrompt>())
{
    ui->setupUi(this);
}

TfrmOnLineUploadPrompt::~TfrmOnLineUploadPrompt() = default;

bool TfrmOnLineUploadPrompt::Overwrite() const
{
    return ui->cbOverwrite->isChecked();
}

void TfrmOnLineUploadPrompt::SetOverwrite(bool overwrite)
{
    ui->cbOverwrite->setChecked(overwrite);
}

bool TfrmOnLineUploadPrompt::Ask(QWidget* parent, bool& overwrite)
{
    TfrmOnLineUploadPrompt prompt(parent);
    // On cancel, overwrite keeps the caller's value.
    if (prompt.exec() != QDialog::Accepted)
        return false;
    overwrite = prompt.Overwrite();
    return true;
}

} // namespace TestMethod
