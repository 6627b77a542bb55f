/*
 * A dialog that edits the key/value children of one parameter item as a two-column table. The
 * constructor copies each child's key and value into the grid, and the buttons add a row, delete
 * the focused row, or save. A double click on a cell also saves. Saving first refuses an empty or
 * repeated key, and only then replaces the item's children with the rows. Display texts of keys
 * that already existed are kept, and the dialog closes with OK. Result gives the focused row's
 * value.
 */
#include "plugins/testmethod/ui/definition/TfrmKDVManage.h"

#include "ui_TfrmKDVManage.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

#include <QHeaderView>
#include <QHash>
#include <QSet>

namespace TestMethod {

namespace {
// The table has two columns: the key at 0 and the value at 1.
enum Column { gcKey = 0, gcValue = 1 };
}

TfrmKDVManage::TfrmKDVManage(TParamAttrItem& item, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmKDVManage>())
    , m_item(item)
{
    ui->setupUi(this);
    setWindowTitle(item.GetDisplay());
    // Only the key column sizes to its contents.
    ui->gtv->horizontalHeader()->setSectionResizeMode(gcKey, QHeaderView::ResizeToContents);
    ui->gtv->setRowCount(item.Count());
    for (int r = 0; r < item.Count(); ++r) {
        SetCell(r, gcKey, item.GetChild(r)->GetKey());
        SetCell(r, gcValue, item.GetChild(r)->GetValue());
    }
    if (item.Count() > 0)
        FocusRow(0);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmKDVManage::AddRow);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmKDVManage::DeleteRow);
    connect(ui->btnSave, &QPushButton::clicked, this, [this] { SaveAndExit(); });
    // A double click goes through the same checks as the save button; an error keeps the dialog
    // open.
    connect(ui->gtv, &QTableWidget::cellDoubleClicked, this, [this] { SaveAndExit(); });
}

TfrmKDVManage::~TfrmKDVManage() = default;

void TfrmKDVManage::SetCell(int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = ui->gtv->item(row, column))
        cell->setText(text);
    else
        ui->gtv->setItem(row, column, new QTableWidgetItem(text));
}

QString TfrmKDVManage::Text(int row, int column) const
{
    QTableWidgetItem* cell = ui->gtv->item(row, column);
    // Unlike the shape editor, every cell is read trimmed, keys and values alike.
    return cell ? cell->text().trimmed() : QString();
}

int TfrmKDVManage::RowCount() const
{
    return ui->gtv->rowCount();
}

void TfrmKDVManage::FocusRow(int row)
{
    ui->gtv->setCurrentCell(row, gcKey);
}

void TfrmKDVManage::AddRow()
{
    const int r = ui->gtv->rowCount();
    ui->gtv->setRowCount(r + 1);
    SetCell(r, gcKey, QString());
    SetCell(r, gcValue, QString());
    FocusRow(r);
}

void TfrmKDVManage::DeleteRow()
{
    const int r = ui->gtv->currentRow();
    if (r >= 0)
        ui->gtv->removeRow(r);
}

bool TfrmKDVManage::SaveAndExit()
{
    QSet<QString> keys;
    // The first loop only validates, so an error leaves the item unchanged.
    for (int r = 0; r < ui->gtv->rowCount(); ++r) {
        const QString key = Text(r, gcKey);
        QString error;
        // Keys are compared in upper case: "a" after "A" counts as a repeat.
        if (key.isEmpty())
            error = Utf8("条目编码(key) 不能为空!");
        else if (keys.contains(key.toUpper()))
            error = Utf8("条目编码(key) ") + key + Utf8(" 重复!");
        if (!error.isEmpty()) {
            sys().Dialogs()->ShowError(error);
            return false;
        }
        keys.insert(key.toUpper());
    }
    // An entry kept keeps its Chinese and English texts; a new one shows its
    // value in Chinese and has no English text yet.
    QHash<QString, std::pair<QString, QString>> texts;
    // The old texts are collected before Clear, because Clear discards them.
    for (int i = 0; i < m_item.Count(); ++i) {
        const TParamAttrItem* old = m_item.GetChild(i);
        texts.insert(old->GetKey().toUpper(), {old->GetDisplay(), old->GetEnglish()});
    }
    m_item.Clear();
    for (int r = 0; r < ui->gtv->rowCount(); ++r) {
        TParamAttrItem* child = m_item.Append(Text(r, gcKey));
        // An existing key keeps its old display and English texts even if its value changes. A new
        // key "K9" with value "V" gets "V" as its display text and an empty English text.
        const auto kept = texts.value(Text(r, gcKey).toUpper(), {Text(r, gcValue), QString()});
        child->SetDisplay(kept.first);
        child->SetEnglish(kept.second);
        child->SetValue(Text(r, gcValue));
    }
    // Called once, after every child has been appended, with the element name ITEM.
    m_item.ReCreateChilds(QStringLiteral("ITEM"));
    accept();
    return true;
}

QString TfrmKDVManage::Result() const
{
    const int r = ui->gtv->currentRow();
    // Reads the grid, so the result is still available after the dialog has closed.
    return r >= 0 ? Text(r, gcValue) : QString();
}

} // namespace TestMethod
