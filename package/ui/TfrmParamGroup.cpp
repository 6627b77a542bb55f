/*
 * Implements the parameter-group dialog. The constructor builds the form, prepares the table and
 * connects OK to Confirm and Cancel to reject. A derived editor's FillGrid adds one row per child
 * of Group() and then loads their values. CellText and SetCellText find a row by its stored key.
 * Confirm runs Check, Store, SaveGroup and AfterSave in that order, and only then accept; it stops
 * at the first failure and leaves the dialog open.
 */
#include "package/ui/TfrmParamGroup.h"

#include "ui_TfrmParamGroup.h"

#include "package/intf/DialogIntf.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"
#include "package/ui/ParamGrid.h"

TfrmParamGroup::TfrmParamGroup(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmParamGroup>())
{
    ui->setupUi(this);
    ParamGrid::Setup(ui->gtv);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmParamGroup::~TfrmParamGroup() = default;

QTableWidget* TfrmParamGroup::Grid() const
{
    return ui->gtv;
}

// The default accepts every value; a derived editor overrides it to name a bad field.
QString TfrmParamGroup::Check(const std::vector<TParamRow>&) const
{
    return {};
}

bool TfrmParamGroup::AfterSave()
{
    return true;
}

void TfrmParamGroup::FillGrid()
{
    TParamAttrItem* group = Group();
    // With no group the dialog keeps its title and gets no rows.
    if (!group)
        return;
    setWindowTitle(group->GetDisplay());
    for (int i = 0; i < group->Count(); ++i) {
        const TParamAttrItem& item = *group->GetChild(i);
        ParamGrid::AddRow(ui->gtv, item.StoredKey(), RowName(item), IsSwitch(item.StoredKey()));
    }
    // Values are loaded only after every row exists, so each key finds its row.
    ParamGrid::Load(ui->gtv, *group);
}

QString TfrmParamGroup::CellText(const QString& key) const
{
    const int row = ParamGrid::Row(ui->gtv, key);
    // An unknown key gives row -1 and an empty text.
    return row < 0 ? QString() : ParamGrid::Value(ui->gtv, row);
}

void TfrmParamGroup::SetCellText(const QString& key, const QString& text)
{
    if (const int row = ParamGrid::Row(ui->gtv, key); row >= 0)
        ParamGrid::SetValue(ui->gtv, row, text);
}

std::vector<TParamRow> TfrmParamGroup::Rows() const
{
    return ParamGrid::Rows(ui->gtv);
}

bool TfrmParamGroup::Confirm()
{
    // The values are checked before anything is stored, so a rejected value leaves the group
    // untouched.
    const QString error = Check(Rows());
    if (!error.isEmpty()) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
    // An exception from either Store or SaveGroup is shown and OK returns false. With no group,
    // nothing is stored, but AfterSave and accept still run.
    try {
        if (TParamAttrItem* group = Group()) {
            ParamGrid::Store(ui->gtv, *group);
            SaveGroup();
        }
    } catch (const std::exception& failure) {
        sys().Dialogs()->ShowError(failure);
        return false;
    }
    // By this point the group is already saved, even if the dialog stays open.
    if (!AfterSave())
        return false;
    accept();
    return true;
}
