/*
 * Fills a two-column table with a first row for the application name, then one row per device with
 * its display text and the version reported by its connection. A device lacking a device object or
 * connection gets an empty version cell.
 */
#include "shell/admin/devices/TfrmVersion.h"

#include "ui_TfrmVersion.h"

#include "package/intf/ManagerIntf.h"

#include <QCoreApplication>
#include <QHeaderView>

TfrmVersion::TfrmVersion(IDeviceManager& devices, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVersion>())
{
    ui->setupUi(this);
    ui->grdVersion->verticalHeader()->hide();
    // The label column fits its text; the last column takes the remaining width.
    ui->grdVersion->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->grdVersion->horizontalHeader()->setStretchLastSection(true);
    QList<QStringList> rows{{QStringLiteral("软件版本"), QCoreApplication::applicationName()}};
    for (int i = 0; i < devices.Count(); ++i) {
        IDevice* device = devices.GetDevice(i);
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        rows.append({devices.GetDeviceInfo(i)->GetDisplay(), link ? link->GetVersion() : QString()});
    }
    ui->grdVersion->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 2; ++c)
            ui->grdVersion->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }
}

TfrmVersion::~TfrmVersion() = default;
