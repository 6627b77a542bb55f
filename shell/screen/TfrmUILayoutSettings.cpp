/*
 * Puts the layout designer inside the dialog's panel and wires the two buttons. OK goes through
 * OkClicked, which accepts only when the designer's CheckData succeeds; the other button rejects
 * straight away.
 */
#include "shell/screen/TfrmUILayoutSettings.h"

#include "ui_TfrmUILayoutSettings.h"

#include "shell/screen/TfrmUILayout.h"

#include "package/ui/BaseForm.h"

TfrmUILayoutSettings::TfrmUILayoutSettings(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmUILayoutSettings>())
{
    ui->setupUi(this);
    setFont(TfrmBaseForm::HouseFont());
    m_designer = new TfrmUILayout();
    HostUI(m_designer, ui->pnl1);
    connect(ui->btn2, &QPushButton::clicked, this, &TfrmUILayoutSettings::OkClicked);
    connect(ui->btn4, &QPushButton::clicked, this, &QDialog::reject);
}

// The designer, a child of pnl1, goes with the dialog.
TfrmUILayoutSettings::~TfrmUILayoutSettings() = default;

void TfrmUILayoutSettings::SetFile(const QString& fileName)
{
    if (m_designer)
        m_designer->SetFileName(fileName);
}

void TfrmUILayoutSettings::ShowFile(const QString& fileName)
{
    SetFile(fileName);
    // exec is modal and returns only after OK or the reject button closes the dialog.
    exec();
}

void TfrmUILayoutSettings::OkClicked()
{
    if (m_designer && m_designer->CheckData())
        accept();
}
