/*
 * Builds a dialog from the children of the run channel's SPEED group, shown in a VekParamGrid with
 * switches as check boxes. On OK it stores the grid back into the group, saves the group, applies
 * the custom speed and then closes. The group pointer is looked up once in the constructor. When
 * the channel has no SPEED child the grid stays empty, and OK then only applies the speed.
 */
#include "ui/TfrmSpeedParam.h"

#include "ui_TfrmSpeedParam.h"

#include "calibration/VekTest.h"
#include "model/SampleParam.h"
#include "registry/Sys.h"
#include "ui/VekParamGrid.h"

#include <QTableWidget>

namespace {

const QString kSpeed = QStringLiteral("SPEED");

// Keys P00, P03 and P06 get check boxes, with letter case ignored, so "p03" matches as well.
bool IsSwitch(const QString& key)
{
    for (const char* name : {"P00", "P03", "P06"})
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TfrmSpeedParam::TfrmSpeedParam(TVekTest& run, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmSpeedParam>())
    , m_run(run)
{
    ui->setupUi(this);
    VekParamGrid::Setup(ui->grid, 160, 100);
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmSpeedParam::btn3Click);
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
    TSampleParam& channel = *run.Channel();
    m_group = channel.GetChildByKey(kSpeed);
    // Without a SPEED group the title and rows are skipped, and m_group stays null, which
    // btn3Click checks before storing.
    if (!m_group)
        return;
    setWindowTitle(m_group->GetDisplay());
    const QString sign = channel.GetUnit().sign;
    for (int i = 0; i < m_group->Count(); ++i) {
        const TParamAttrItem& item = *m_group->GetChild(i);
        VekParamGrid::AddRow(ui->grid, item, sign, false, IsSwitch(item.StoredKey()));
    }
    // Load runs after every row exists, because it matches group children to rows through the
    // hidden key column.
    VekParamGrid::Load(ui->grid, *m_group);
}

TfrmSpeedParam::~TfrmSpeedParam() = default;

QTableWidget* TfrmSpeedParam::Grid() const
{
    return ui->grid;
}

void TfrmSpeedParam::btn3Click()
{
    // An exception from storing, saving or applying is shown, and the return before accept keeps
    // the dialog open.
    try {
        if (m_group) {
            VekParamGrid::Store(ui->grid, *m_group);
            m_run.Channel()->SaveGroup(kSpeed);
        }
        m_run.ApplySpeedCustom(true);
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return;
    }
    accept();
}
