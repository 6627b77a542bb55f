/*
 * Fills the fields from the given item. On OK, it builds a candidate from them, and that candidate
 * replaces m_item and accepts the dialog only when the check returns empty.
 */
#include "shell/admin/errors/TfrmEditDError.h"

#include "ui_TfrmEditDError.h"

#include "package/registry/Sys.h"

TfrmEditDError::TfrmEditDError(const TDictionaryItem& item, TCheck check, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmEditDError>())
    , m_item(item)
    , m_check(std::move(check))
{
    ui->setupUi(this);
    ui->teID->setText(item.id);
    ui->teID->setReadOnly(!item.id.isEmpty());
    ui->teTitle->setText(item.title);
    ui->mValue->setPlainText(item.value);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmEditDError::btnOKClick);
}

TfrmEditDError::~TfrmEditDError() = default;

void TfrmEditDError::btnOKClick()
{
    TDictionaryItem edited = m_item;
    // The number is trimmed, so " 12 " is checked as "12".
    edited.id = ui->teID->text().trimmed();
    edited.title = ui->teTitle->text();
    edited.value = ui->mValue->toPlainText();
    const QString refused = m_check ? m_check(edited) : QString();
    if (!refused.isEmpty()) {
        sys().Dialogs()->ShowError(refused);
        return;
    }
    m_item = edited;
    accept();
}
