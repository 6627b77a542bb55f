/*
 * Grid over the children of the passed category item, row r showing child r's stored key and
 * value. OK copies each row's second column into the child at the same index; cancel leaves the
 * children untouched.
 */
#include "shell/admin/settings/TfrmAppList.h"

#include "ui_TfrmAppList.h"

#include "package/model/ParamAttrItem.h"

#include <QHeaderView>

TfrmAppList::TfrmAppList(TParamAttrItem& categories, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmAppList>())
    , m_categories(categories)
{
    ui->setupUi(this);
    setWindowTitle(categories.GetDisplay());
    ui->grdList->verticalHeader()->hide();
    ui->grdList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->grdList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The row count is fixed here; rows and children pair by index.
    ui->grdList->setRowCount(categories.Count());
    for (int r = 0; r < categories.Count(); ++r) {
        const TParamAttrItem* child = categories.GetChild(r);
        auto* code = new QTableWidgetItem(child->StoredKey());
        // The code is shown only; the name in column 1 stays editable.
        code->setFlags(code->flags() & ~Qt::ItemIsEditable);
        ui->grdList->setItem(r, 0, code);
        ui->grdList->setItem(r, 1, new QTableWidgetItem(child->GetValue()));
    }
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmAppList::btnOKClick);
}

TfrmAppList::~TfrmAppList() = default;

void TfrmAppList::btnOKClick()
{
    // Bounded by both counts; each row's column-1 item is the one set in the constructor.
    for (int r = 0; r < ui->grdList->rowCount() && r < m_categories.Count(); ++r)
        m_categories.GetChild(r)->SetValue(ui->grdList->item(r, 1)->text());
    accept();
}
