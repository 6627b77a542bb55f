#include "plugins/device/ui/connection/TfrmUIController.h"

#include "ui_TfrmUIController.h"

#include "plugins/device/model/Controller.h"
#include "plugins/device/model/MonitorList.h"

#include <QDateTime>
#include <QLocale>

// The monitor as the controller's list holds it: it passes the calls on to
// its window and tells the window when the list frees it first.
class TVekMonitorLink final : public IVekMonitor
{
public:
    explicit TVekMonitorLink(TfrmUIController* form)
        : Form(form)
    {
    }
    ~TVekMonitorLink() override
    {
        if (Form)
            Form->ControllerGone();
    }
    void FrameSent(TVekAdapter& adapter) override
    {
        if (Form)
            Form->FrameSent(adapter.GetFrameText());
    }
    void Refresh(QObject*) override
    {
        if (Form)
            Form->Refresh();
    }

    TfrmUIController* Form;  // nullptr once the window went first
};

namespace {

// The keep-alive frame as GetFrameText shows it.
const QString kKeepAlive = QStringLiteral("FE 03 00 00 0D");

int DebugValue(const QLineEdit* field)
{
    return field->text().trimmed().toInt();  // 0 when not a number
}

}  // namespace

TfrmUIController::TfrmUIController(TController& controller, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUIController>())
    , m_controller(&controller)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ui->mSendData->setMaximumBlockCount(kLogLines);
    const TVekAdapter& link = controller.Adapter();
    ui->teIncValve->setText(QString::number(link.IncValve));
    ui->teIncCode0->setText(QString::number(link.IncCode0));
    ui->teIncCode1->setText(QString::number(link.IncCode1));
    ui->teIncTime->setText(QString::number(link.IncTime));
    connect(ui->btn1, &QPushButton::clicked, this, &TfrmUIController::btn1Click);
    auto monitor = std::make_unique<TVekMonitorLink>(this);
    m_link = monitor.get();
    controller.GetMonitorList().Add(std::move(monitor));
}

TfrmUIController::~TfrmUIController()
{
    if (m_controller && m_link) {
        m_link->Form = nullptr;
        m_controller->GetMonitorList().Take(m_link);  // and frees it
    }
}

// Freed at once, not by a later pass of the event loop: the controller goes
// when its device is unloaded, and the plug-in that holds this window's code
// may be unloaded right after it.
void TfrmUIController::ControllerGone()
{
    m_link = nullptr;
    m_controller = nullptr;
    hide();
    delete this;
}

void TfrmUIController::Show(QLineEdit* decimal, QLineEdit* hex, qint64 value, int digits)
{
    decimal->setText(QString::number(value));
    // The bits of the field: a negative 32-bit value shows as its pattern.
    const quint64 bits = quint64(value) & (digits >= 8 ? 0xFFFFFFFFull : (1ull << (4 * digits)) - 1);
    hex->setText(QStringLiteral("%1").arg(bits, digits, 16, QLatin1Char('0')).toUpper());
}

void TfrmUIController::Refresh()
{
    if (!m_controller)
        return;
    const TVekAdapter& link = m_controller->Adapter();
    const TRealtimeRecord record = m_controller->GetRealtimeRecord();
    Show(ui->teLostTime, ui->teLostTimeHex, m_controller->LostSeconds(), 8);
    Show(ui->teErrorNo, ui->teErrorNoHex, m_controller->Status(), 2);
    Show(ui->teSendSeq, ui->teSendSeqHex, link.SendSeq(), 2);
    Show(ui->teSendCheck, ui->teSendCheckHex, link.SendCheck(), 2);
    Show(ui->teErrorCode, ui->teErrorCodeHex, record.ErrorCode, 2);
    Show(ui->teSeqEcho, ui->teSeqEchoHex, record.SeqEcho, 2);
    Show(ui->teCheckEcho, ui->teCheckEchoHex, record.CheckEcho, 2);
    Show(ui->teValve, ui->teValveHex, record.Valve, 8);
    Show(ui->teCode0, ui->teCode0Hex, record.Code0, 8);
    Show(ui->teCode1, ui->teCode1Hex, record.Code1, 8);
    Show(ui->teStatus, ui->teStatusHex, record.Status, 8);
    Show(ui->teTime, ui->teTimeHex, record.Time, 8);
    Show(ui->teSpare, ui->teSpareHex, record.Spare, 8);
}

void TfrmUIController::FrameSent(const QString& frameText)
{
    if (ui->chkLJ->isChecked() && frameText.contains(kKeepAlive))
        return;
    const QString when = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    ui->mSendData->appendPlainText(when + QLatin1Char(':'));
    ui->mSendData->appendPlainText(frameText);
}

QString TfrmUIController::LogText() const
{
    return ui->mSendData->toPlainText();
}

void TfrmUIController::btn1Click()
{
    if (!m_controller)
        return;
    TVekAdapter& link = m_controller->Adapter();
    link.IncValve = DebugValue(ui->teIncValve);
    link.IncCode0 = DebugValue(ui->teIncCode0);
    link.IncCode1 = DebugValue(ui->teIncCode1);
    link.IncTime = DebugValue(ui->teIncTime);
}

void TfrmUIController::CloseUI()
{
    close();
}
