/*
 * Builds the memo dialog from its form, keeps it on top and wires its buttons: btnOK runs the
 * stored action and then accepts, while btn1 rejects. The OK button starts hidden, and only
 * SetOKAction shows it.
 */
#include "shell/services/TfrmShowState.h"

#include "ui_TfrmShowState.h"

#include "package/registry/Sys.h"

TfrmShowState::TfrmShowState(QWidget* owner)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TfrmShowState>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ui->btnOK->setVisible(false);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmShowState::btnOKClick);
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmShowState::~TfrmShowState()
{
    m_okAction = nullptr;
}

void TfrmShowState::SetOKAction(const QString& caption, TAction action)
{
    if (!caption.isEmpty())
        ui->btnOK->setText(caption);
    m_okAction = std::move(action);
    ui->btnOK->setVisible(bool(m_okAction));
}

void TfrmShowState::btnOKClick()
{
    // The action gets the OK button as its sender.
    try {
        if (m_okAction)
            m_okAction(ui->btnOK);
    } catch (const std::exception& e) {
        // The action's failure is shown; the window closes as it would.
        sys().Dialogs()->ShowError(e);
    }
    accept();
}

QPlainTextEdit* TfrmShowState::Memo() const
{
    return ui->m1;
}

void TfrmShowState::AddLine(const QString& line)
{
    ui->m1->appendPlainText(line);
}

void TfrmShowState::ClearLines()
{
    ui->m1->clear();
}

QStringList TfrmShowState::Lines() const
{
    const QString text = ui->m1->toPlainText();
    // Without this check an empty memo would split into one empty line rather than none.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TfrmShowState::ShowCentred()
{
    // A window with no owner keeps its position.
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    show();
    // Raising also brings forward a window that was already shown behind others.
    raise();
}
