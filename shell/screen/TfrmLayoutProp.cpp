/*
 * Fills the slot property dialog from a TPropData with SetData and reads it back with Data,
 * keeping the refkey as the combo entry's data and parsing the sizes through
 * TLayoutDesignerModel::SizeFromText.
 */
#include "shell/screen/TfrmLayoutProp.h"

#include "ui_TfrmLayoutProp.h"

TfrmLayoutProp::TfrmLayoutProp(const std::vector<TUIEntry>& entries, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmLayoutProp>())
{
    ui->setupUi(this);
    // Entry 0 stands for no panel; its empty data gives Data an empty refkey.
    ui->cbbRefKey->addItem(QString(), QString());
    for (const TUIEntry& entry : entries)
        ui->cbbRefKey->addItem(entry.Display, entry.Key);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmLayoutProp::~TfrmLayoutProp() = default;

void TfrmLayoutProp::SetData(const TPropData& data)
{
    m_tag = data.Tag;
    int index = 0;
    // The search starts at 1, so an empty refkey falls to the blank entry at index 0.
    for (int i = 1; i < ui->cbbRefKey->count(); ++i) {
        if (ui->cbbRefKey->itemData(i).toString().compare(data.RefKey, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // A panel the manager does not offer now (its owner is not loaded) stays
    // choosable under its key: OK never drops a refkey the operator did not change.
    if (index == 0 && !data.RefKey.isEmpty()) {
        ui->cbbRefKey->addItem(data.RefKey, data.RefKey);
        index = ui->cbbRefKey->count() - 1;
    }
    ui->cbbRefKey->setCurrentIndex(index);
    // Splitter slots cannot choose a panel.
    ui->cbbRefKey->setEnabled(data.Tag == 1);
    ui->edtHeight->setText(QString::number(data.Height));
    ui->edtWidth->setText(QString::number(data.Width));
    ui->chkVisible->setChecked(data.Visible);
}

TPropData TfrmLayoutProp::Data() const
{
    TPropData data;
    // The tag is not editable; it passes through unchanged from SetData.
    data.Tag = m_tag;
    data.Visible = ui->chkVisible->isChecked();
    data.RefKey = ui->cbbRefKey->currentData().toString();
    data.Height = TLayoutDesignerModel::SizeFromText(ui->edtHeight->text());
    data.Width = TLayoutDesignerModel::SizeFromText(ui->edtWidth->text());
    return data;
}
