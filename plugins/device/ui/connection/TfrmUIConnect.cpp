/*
 * Edits a device's connection as three values: a link kind, a port and a settings text. LoadData
 * parses the stored values into the controls. Link, Port and Settings build them back from the
 * controls. SaveData stores what those three return, and CheckData connects with it. The link
 * combo decides which group is shown and which controls feed the values.
 */
#include "plugins/device/ui/connection/TfrmUIConnect.h"

#include "ui_TfrmUIConnect.h"

#include "plugins/device/model/VekDevice.h"

#include <QNetworkInterface>

namespace {

// Position of UDP in the link combo; every other position counts as a serial link.
constexpr int kUdpIndex = 1;

// The entry of the combo whose text is the value; none (-1) when absent.
void SelectText(QComboBox* combo, const QString& text)
{
    // findText gives -1 for a text the combo lacks, and index -1 clears the selection instead of
    // keeping the old one.
    combo->setCurrentIndex(combo->findText(text));
}

QString ParityLetter(int index)
{
    return index == 1 ? QStringLiteral("O") : index == 2 ? QStringLiteral("E") : QStringLiteral("N");
}

int ParityIndex(const QString& letter)
{
    // The match ignores case; an empty or unknown letter falls back to position 0, so 'x' reads as
    // N.
    if (letter.compare(QLatin1String("O"), Qt::CaseInsensitive) == 0)
        return 1;
    if (letter.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

}  // namespace

QString LocalIPv4Address()
{
    QString loopback;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& face : interfaces) {
        if (!face.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : face.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // The first non-loopback IPv4 address is returned at once. A loopback address is only
            // remembered, the first one seen, in case no other turns up.
            if (!address.isLoopback())
                return address.toString();
            if (loopback.isEmpty())
                loopback = address.toString();
        }
    }
    return loopback;
}

TfrmUIConnect::TfrmUIConnect(TVekDevice& device, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUIConnect>())
    , m_device(device)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    ui->cbbBaudRate->setCurrentText(QStringLiteral("9600"));  // the standard rate
    ui->cbbDataLen->setCurrentText(QStringLiteral("8"));
    ui->cbbChk->setCurrentIndex(0);
    ui->cbbStopBit->setCurrentIndex(0);
    connect(ui->cbbLink, &QComboBox::currentIndexChanged, this, &TfrmUIConnect::cbbTypePropertiesChange);
    connect(ui->btnLIP, &QPushButton::clicked, this, &TfrmUIConnect::btnLIPClick);
    // Called once here so the matching group is visible before the combo's index ever changes.
    cbbTypePropertiesChange();
}

TfrmUIConnect::~TfrmUIConnect() = default;

void TfrmUIConnect::cbbTypePropertiesChange()
{
    ui->grpCOM->setVisible(false);
    ui->grpUDP->setVisible(false);
    if (ui->cbbLink->currentIndex() == kUdpIndex)
        ui->grpUDP->setVisible(true);
    else
        ui->grpCOM->setVisible(true);
}

QString TfrmUIConnect::Link() const
{
    return ui->cbbLink->currentIndex() == kUdpIndex ? QStringLiteral("UDP") : QStringLiteral("COM");
}

int TfrmUIConnect::Port() const
{
    if (ui->cbbLink->currentIndex() == kUdpIndex)
        return ui->tePort->text().trimmed().toInt();  // 0 when not a number
    // Position 0 is port 1, so COM3 sits at position 2; with no selection (-1) the port is 0.
    return ui->cbbComPort->currentIndex() + 1;
}

QString TfrmUIConnect::Settings() const
{
    if (ui->cbbLink->currentIndex() == kUdpIndex)
        return ui->teRIP->text() + QLatin1Char(';') + ui->teLIP->text();
    // Example: 9600 baud, parity position 0, 8 data bits and 1 stop bit give 9600,N,8,1.
    return QStringList({ui->cbbBaudRate->currentText(), ParityLetter(ui->cbbChk->currentIndex()),
                        ui->cbbDataLen->currentText(), ui->cbbStopBit->currentText()})
        .join(QLatin1Char(','));
}

void TfrmUIConnect::LoadSerial(const QString& settings)
{
    QString bare = settings;
    // Spaces are dropped so that '9600, N, 8, 1' parses like '9600,N,8,1'.
    bare.remove(QLatin1Char(' '));
    const QStringList parts = bare.split(QLatin1Char(','));
    // Each field is set as it is read: a text of fewer than four fields
    // leaves the fields before the missing one set.
    const auto part = [&parts](int index) {
        if (index >= parts.size())
            throw std::out_of_range("settings");
        return parts[index];
    };
    SelectText(ui->cbbBaudRate, part(0));
    ui->cbbChk->setCurrentIndex(ParityIndex(part(1)));
    SelectText(ui->cbbDataLen, part(2));
    SelectText(ui->cbbStopBit, part(3));
}

bool TfrmUIConnect::LoadData()
{
    try {
        TDeviceSettings& settings = m_device.GetSettings();
        const QString link = settings.GetLink();
        const QString text = settings.GetSettings();
        if (link.compare(QLatin1String("UDP"), Qt::CaseInsensitive) == 0) {
            ui->tePort->setText(QString::number(settings.GetPort()));
            const QStringList parts = text.split(QLatin1Char(';'));
            // split always yields at least one part, so the device address is always set. The
            // local address keeps its old text when the stored text has no ';'.
            ui->teRIP->setText(parts.value(0));
            if (parts.size() > 1)
                ui->teLIP->setText(parts.value(1));
        } else {
            ui->cbbComPort->setCurrentIndex(settings.GetPort() - 1);  // port 0: no selection
            LoadSerial(text);
        }
        const int index = ui->cbbLink->findText(link, Qt::MatchFixedString);
        // MatchFixedString compares without case; an unknown link kind selects position 0, the
        // serial one.
        ui->cbbLink->setCurrentIndex(index < 0 ? 0 : index);
        // Called directly because setting an unchanged index emits no currentIndexChanged. When
        // LoadSerial throws, this and the link selection are both skipped.
        cbbTypePropertiesChange();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TfrmUIConnect::SaveData()
{
    try {
        TDeviceSettings& settings = m_device.GetSettings();
        settings.SetLink(Link());
        settings.SetPort(Port());
        settings.SetSettings(Settings());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TfrmUIConnect::CheckData()
{
    try {
        // Tries the values as entered, which may differ from the saved ones. An exception gives
        // false even with offline running ticked.
        if (m_device.Connect(Link(), Port(), Settings()))
            return true;
        return ui->chkIsIgnore->isChecked();
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmUIConnect::btnLIPClick()
{
    // The tooltip caches the lookup. An empty result leaves it empty, so the next click looks
    // again and the field's text stays as it was.
    if (ui->teLIP->toolTip().isEmpty())
        ui->teLIP->setToolTip(LocalIPv4Address());
    if (!ui->teLIP->toolTip().isEmpty())
        ui->teLIP->setText(ui->teLIP->toolTip());
}

void TfrmUIConnect::CloseUI()
{
    close();
}
