/*
 * Shows a run channel's PARAM, TEST and PROTECT groups on three grid pages. The constructor looks
 * each group up once, builds the rows and opens the third page. A missing group leaves its grid
 * empty, and LoadData and SaveData skip it. SaveData stores each grid into its group and saves the
 * group under its key, then sends the protection limits through the run. The PARAM page's P02 row
 * gets a button that opens the speed dialog.
 */
#include "plugins/device/ui/calibration/TfrmUITestParamList.h"

#include "ui_TfrmVekTestParamList.h"

#include "plugins/device/calibration/VekTest.h"
#include "package/files/KeyCompare.h"
#include "package/intf/DialogIntf.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/Sys.h"
#include "plugins/device/ui/calibration/TfrmSpeedParam.h"
#include "plugins/device/ui/calibration/VekParamGrid.h"

#include <QTableWidget>
#include <QToolButton>

TfrmUITestParamList::TfrmUITestParamList(TVekTest& run, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekTestParamList>())
    , m_run(run)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    // All three grids get the same widths: 100 for names and 80 for values.
    for (QTableWidget* grid : {ui->gParam, ui->gTest, ui->gProtect})
        ::ParamGrid::Setup(grid, 100, 80);
    TSampleParam& channel = *run.Channel();
    m_param = channel.GetChildByKey(QStringLiteral("PARAM"));
    m_test = channel.GetChildByKey(QStringLiteral("TEST"));
    m_protect = channel.GetChildByKey(QStringLiteral("PROTECT"));
    BuildRows();
    // Index 2 is the PROTECT page, whose tab BuildRows names.
    ui->pc1->setCurrentIndex(2);
}

TfrmUITestParamList::~TfrmUITestParamList() = default;

QTableWidget* TfrmUITestParamList::ParamGrid() const
{
    return ui->gParam;
}

QTableWidget* TfrmUITestParamList::TestGrid() const
{
    return ui->gTest;
}

QTableWidget* TfrmUITestParamList::ProtectGrid() const
{
    return ui->gProtect;
}

void TfrmUITestParamList::BuildRows()
{
    const QString sign = m_run.Channel()->GetUnit().sign;
    if (m_param) {
        // Tab 0 takes the group's display name, while tab 1 gets a fixed title because only part
        // of TEST is shown.
        ui->pc1->setTabText(0, m_param->GetDisplay());
        // P01 and P03 have no editor of their own here.
        for (int i = 0; i < m_param->Count(); ++i) {
            const TParamAttrItem& item = *m_param->GetChild(i);
            // true means only the first "[UNIT]" of each PARAM name is replaced, unlike the TEST
            // and PROTECT rows.
            if (!SameKey(item.StoredKey(), "P01") && !SameKey(item.StoredKey(), "P03"))
                VekParamGrid::AddRow(ui->gParam, item, sign, true);
        }
        // This runs after the rows exist, because it looks up the P02 row.
        AddSpeedButton();
    }
    ui->pc1->setTabText(1, QStringLiteral("等待参数"));
    if (m_test) {
        for (int i = 0; i < m_test->Count(); ++i) {
            const TParamAttrItem& item = *m_test->GetChild(i);
            // Plain byte order: TEST20 up to, not including, TEST30.
            const QByteArray key = item.StoredKey().toUtf8();
            // The comparison is by bytes, so "TEST20" to "TEST29" pass, and so do keys such as
            // "TEST3" or "TEST2A" that sort between the bounds. Lowercase "test21" does not pass.
            if (key >= QByteArray("TEST20") && key < QByteArray("TEST30"))
                VekParamGrid::AddRow(ui->gTest, item, sign, false);
        }
    }
    if (m_protect) {
        ui->pc1->setTabText(2, m_protect->GetDisplay());
        for (int i = 0; i < m_protect->Count(); ++i)
            VekParamGrid::AddRow(ui->gProtect, *m_protect->GetChild(i), sign, false);
    }
}

// The speed row (P02) shows its value read-only beside a button that opens the speed dialog.
void TfrmUITestParamList::AddSpeedButton()
{
    const int row = ::ParamGrid::Row(ui->gParam, QStringLiteral("P02"));
    // Without a P02 row no button is added.
    if (row < 0)
        return;
    QToolButton* button = ::ParamGrid::AddButton(ui->gParam, row, QStringLiteral("pSDCS"));
    connect(button, &QToolButton::clicked, this, &TfrmUITestParamList::pSDCSPropertiesButtonClick);
}

void TfrmUITestParamList::pSDCSPropertiesButtonClick()
{
    // The dialog is modal and lives on the stack, so it is gone when the call returns; its result
    // is not used.
    TfrmSpeedParam dialog(m_run, this);
    dialog.exec();
}

bool TfrmUITestParamList::LoadData()
{
    // Each grid is paired with its group, and a null group is skipped.
    const std::pair<QTableWidget*, TParamAttrItem*> grids[] = {
        {ui->gParam, m_param}, {ui->gTest, m_test}, {ui->gProtect, m_protect}};
    for (const auto& [grid, group] : grids)
        if (group)
            ::ParamGrid::Load(grid, *group);
    return true;
}

bool TfrmUITestParamList::SaveData()
{
    const std::tuple<QTableWidget*, TParamAttrItem*, QString> grids[] = {
        {ui->gParam, m_param, QStringLiteral("PARAM")},
        {ui->gTest, m_test, QStringLiteral("TEST")},
        {ui->gProtect, m_protect, QStringLiteral("PROTECT")}};
    for (const auto& [grid, group, key] : grids) {
        if (!group)
            continue;
        ::ParamGrid::Store(grid, *group);
        // Each group is saved right after its grid is stored, under the same key it was looked up
        // by.
        m_run.Channel()->SaveGroup(key);
    }
    // The limits are sent after all three saves, so a refused send still leaves the groups saved.
    if (!m_run.SendProtect(QString())) {
        sys().Dialogs()->ShowError(QStringLiteral("保护参数发送失败!"));
        return false;
    }
    return true;
}
