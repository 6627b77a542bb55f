/*
 * A dialog that edits the test's GROUP parameter group in a grid. Each row shows a child's key
 * (read-only), a "used" check box, its index, display name and value. Confirm first checks every
 * index. It then writes each row back into the child with the matching key and saves the group to
 * the definition file. Any error is shown and keeps the dialog open. SetCell lets callers change a
 * row's cell by key.
 */
#include "plugins/testmethod/ui/definition/TfrmLumoCustomParamName.h"

#include "ui_TfrmLumoCustomParamName.h"

#include "plugins/testmethod/common/MethodTest.h"

#include "package/files/XmlAttribute.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

#include <QHeaderView>

namespace TestMethod {

namespace {
// The grid has five columns: key, used, index, name and value.
enum Column { gcKey = 0, gcUsed = 1, gcIndex = 2, gcName = 3, gcValue = 4 };
const QString kGroup = QStringLiteral("GROUP");
} // namespace

TfrmLumoCustomParamName::TfrmLumoCustomParamName(TMethodTest& test, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmLumoCustomParamName>())
    , m_test(test)
{
    ui->setupUi(this);
    ui->gtv->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->gtv->horizontalHeader()->setStretchLastSection(true);
    FillGrid();
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmLumoCustomParamName::~TfrmLumoCustomParamName() = default;

void TfrmLumoCustomParamName::FillGrid()
{
    TParamAttrItem* group = m_test.ParamGroup(kGroup);
    // Without a GROUP group the grid stays empty and the title is left unchanged.
    if (!group)
        return;
    setWindowTitle(group->GetDisplay());
    ui->gtv->setRowCount(group->Count());
    for (int r = 0; r < group->Count(); ++r) {
        TParamAttrItem* item = group->GetChild(r);
        auto* key = new QTableWidgetItem(item->GetKey());
        // The key cannot be edited because RowOf and Confirm use it to find rows and children.
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        ui->gtv->setItem(r, gcKey, key);
        auto* used = new QTableWidgetItem();
        // The used cell is a check box only; its text cannot be edited.
        used->setFlags((used->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        used->setCheckState(XmlBoolean(item->GetAttrValue(QStringLiteral("used"))) ? Qt::Checked : Qt::Unchecked);
        ui->gtv->setItem(r, gcUsed, used);
        ui->gtv->setItem(r, gcIndex, new QTableWidgetItem(item->GetAttrValue(QStringLiteral("index"))));
        ui->gtv->setItem(r, gcName, new QTableWidgetItem(item->GetDisplay()));
        ui->gtv->setItem(r, gcValue, new QTableWidgetItem(item->GetValue()));
    }
}

// Keys are matched without regard to case; -1 means no row has the key.
int TfrmLumoCustomParamName::RowOf(const QString& key) const
{
    for (int r = 0; r < ui->gtv->rowCount(); ++r)
        if (ui->gtv->item(r, gcKey)->text().compare(key, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

QString TfrmLumoCustomParamName::Text(int row, int column) const
{
    QTableWidgetItem* cell = ui->gtv->item(row, column);
    // The used column reads as "True" or "False", the text that is stored in the "used" attribute.
    if (column == gcUsed)
        return cell->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    return cell->text();
}

void TfrmLumoCustomParamName::SetCell(const QString& key, int column, const QString& text)
{
    const int r = RowOf(key);
    // Only columns used to value can be set; the key column and unknown keys are ignored.
    if (r < 0 || column < gcUsed || column > gcValue)
        return;
    if (column == gcUsed)
        ui->gtv->item(r, column)->setCheckState(XmlBoolean(text) ? Qt::Checked : Qt::Unchecked);
    else
        ui->gtv->item(r, column)->setText(text);
}

bool TfrmLumoCustomParamName::Confirm()
{
    for (int r = 0; r < ui->gtv->rowCount(); ++r) {
        // The row's display name goes into the message that CheckGroupIndex builds, and the index
        // column's header text is put in front of it.
        const QString error = CheckGroupIndex({Text(r, gcKey), Text(r, gcName), Text(r, gcIndex)});
        if (!error.isEmpty()) {
            sys().Dialogs()->ShowError(ui->gtv->horizontalHeaderItem(gcIndex)->text() + QLatin1Char(' ') + error);
            return false;
        }
    }
    // Nothing is written until every index has passed; a std::exception from updating or saving is
    // shown and keeps the dialog open.
    try {
        TParamAttrItem* group = m_test.ParamGroup(kGroup);
        for (int r = 0; group && r < ui->gtv->rowCount(); ++r) {
            TParamAttrItem* item = group->GetChildByKey(Text(r, gcKey));
            // A row whose key no longer matches a child is skipped.
            if (!item)
                continue;
            item->SetDisplay(Text(r, gcName));
            item->SetValue(Text(r, gcValue));
            SetAttribute(*item, QStringLiteral("used"), Text(r, gcUsed));
            const QString index = Text(r, gcIndex).trimmed();
            // A blank index is stored as "99".
            SetAttribute(*item, QStringLiteral("index"), index.isEmpty() ? QStringLiteral("99") : index);
        }
        // Saved once, after all rows have been written into the group.
        m_test.SaveParamGroup(*m_test.UITestParam(), kGroup, QString());
    } catch (const std::exception& failure) {
        sys().Dialogs()->ShowError(failure);
        return false;
    }
    accept();
    return true;
}

} // namespace TestMethod
