#include "shell/admin/TfrmUIContainer.h"

#include "ui_TfrmUIContainer.h"

#include "package/intf/DialogIntf.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

TfrmUIContainer::TfrmUIContainer(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUIContainer>())
{
    ui->setupUi(this);
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmUIContainer::btn3Click);
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
}

// A panel still hosted goes with its container: closed, never deleted here.
TfrmUIContainer::~TfrmUIContainer()
{
    try {
        ReleaseUI();
    } catch (...) {
        // The panel's own close failed; nothing more can be done for it here.
    }
}

void TfrmUIContainer::HostUI(IUI* panel, QWidget* centreOn)
{
    if (!panel)
        return;
    m_ui = panel;
    panel->LoadData();
    QWidget* form = panel->GetControl();
    if (!form)
        return;
    // The panel form's designed size decides the dialog's: one pixel of
    // border on each side, the button panel below.
    const QSize formSize = form->size();
    resize(formSize.width() + 2, ui->pnlButtons->sizeHint().height() + formSize.height() + 2);
    if (centreOn) {
        const QPoint centre = centreOn->frameGeometry().center();
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    form->setWindowFlags(Qt::Widget);
    form->setFont(font());
    ::HostUI(panel, ui->pnlClient);
}

void TfrmUIContainer::ReleaseUI()
{
    DropUI(m_ui);
}

void TfrmUIContainer::btn3Click()
{
    if (m_ui && !m_ui->CheckData())
        return;
    accept();
}

void TfrmUIContainer::SaveOrReport(IUI& panel)
{
    QString reason;
    try {
        if (panel.SaveData())
            return;
    } catch (const std::exception& error) {
        // A definition file that cannot be written: the operator learns
        // which, and the command goes on as after any failed save.
        reason = ExceptionMessage(error);
    }
    const QString text = QStringLiteral("保存参数时失败!");
    sys().Dialogs()->ShowError(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason);
}

bool TfrmUIContainer::Execute(IUI* panel, const QString& caption, QWidget* centreOn, const TModalRunner& runModal)
{
    if (!panel)
        return false;
    TfrmUIContainer dialog(centreOn);
    dialog.setWindowTitle(caption);
    try {
        dialog.HostUI(panel, centreOn);
        const bool ok = (runModal ? runModal(dialog) : dialog.exec()) == QDialog::Accepted;
        if (ok)
            SaveOrReport(*panel);
        dialog.ReleaseUI();
        return ok;
    } catch (...) {
        dialog.ReleaseUI();
        throw;
    }
}
