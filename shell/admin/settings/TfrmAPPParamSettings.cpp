/*
 * Dialog that shows the AppParamSettings rows in a grid and writes the edited values back into the
 * configuration tree. The constructor copies the rows into m_rows, puts one editor per row in the
 * value column and keeps the key in a hidden column; EditedRows reads the editors over that copy
 * by row index, and OK passes the result to Apply. The category button edits the TESTCATEGORY
 * children through TfrmAppList and writes them to the database at once, whether or not OK follows.
 */
#include "shell/admin/settings/TfrmAPPParamSettings.h"

#include "ui_TfrmAPPParamSettings.h"

#include "shell/admin/settings/TfrmAppList.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Grid columns: name, value, and the key, which stays hidden.
const int kNameColumn = 0;
const int kValueColumn = 1;
const int kKeyColumn = 2;
} // namespace

TfrmAPPParamSettings::TfrmAPPParamSettings(TParamAttrItem& tree, IDB& db, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmAPPParamSettings>())
    , m_tree(tree)
    , m_db(db)
    , m_rows(AppParamSettings::Rows(tree))
{
    ui->setupUi(this);
    ui->grdParam->setColumnHidden(kKeyColumn, true);
    ui->grdParam->verticalHeader()->hide();
    ui->grdParam->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::ResizeToContents);
    ui->grdParam->horizontalHeader()->setSectionResizeMode(kValueColumn, QHeaderView::Stretch);
    // Grid row r stands for m_rows[r]; EditedRows relies on that match.
    ui->grdParam->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        auto* name = new QTableWidgetItem(m_rows[size_t(r)].display);
        // Only the value column is meant for editing.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        ui->grdParam->setItem(r, kNameColumn, name);
        ui->grdParam->setItem(r, kKeyColumn, new QTableWidgetItem(m_rows[size_t(r)].key));
        AddValueEditor(r, m_rows[size_t(r)]);
    }
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmAPPParamSettings::btnOKClick);
}

TfrmAPPParamSettings::~TfrmAPPParamSettings() = default;

void TfrmAPPParamSettings::AddValueEditor(int row, const AppParamSettings::TRow& param)
{
    // Keys compare without case, so "window" also gets the list.
    if (param.key.compare(QStringLiteral("WINDOW"), Qt::CaseInsensitive) == 0) {
        auto* choices = new QComboBox;
        choices->setObjectName(QStringLiteral("cbbWINDOW"));
        choices->addItems(AppParamSettings::WindowEntries(m_tree, param.value));
        // findText is -1 only for an empty value, as WindowEntries adds any other; no entry is
        // then selected and EditedRows reads an empty text.
        choices->setCurrentIndex(choices->findText(param.value));
        ui->grdParam->setCellWidget(row, kValueColumn, choices);
        return;
    }
    if (param.key.compare(QStringLiteral("TESTCATEGORY"), Qt::CaseInsensitive) == 0) {
        auto* field = new QWidget;
        auto* layout = new QHBoxLayout(field);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Read-only: the names change only through the category list.
        auto* text = new QLineEdit(param.value);
        text->setReadOnly(true);
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("btnCategory"));
        button->setText(QStringLiteral("…"));
        layout->addWidget(text, 1);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, &TfrmAPPParamSettings::btnCategoryClick);
        ui->grdParam->setCellWidget(row, kValueColumn, field);
        return;
    }
    // Every other key, such as TIME, is edited as plain cell text.
    ui->grdParam->setItem(row, kValueColumn, new QTableWidgetItem(param.value));
}

std::vector<AppParamSettings::TRow> TfrmAPPParamSettings::EditedRows() const
{
    // Starts from the copy, so keys and display texts carry over and a row with no readable editor
    // keeps its first value.
    std::vector<AppParamSettings::TRow> rows = m_rows;
    for (int r = 0; r < int(rows.size()); ++r) {
        // The combo is tried first; the TESTCATEGORY cell holds a plain widget and no item, so its
        // row keeps the value read at construction.
        if (auto* choices = qobject_cast<QComboBox*>(ui->grdParam->cellWidget(r, kValueColumn)))
            rows[size_t(r)].value = choices->currentText();
        else if (QTableWidgetItem* item = ui->grdParam->item(r, kValueColumn))
            rows[size_t(r)].value = item->text();
    }
    return rows;
}

void TfrmAPPParamSettings::btnOKClick()
{
    // A value is not checked here: applying it reports a TIME that is no number.
    AppParamSettings::Apply(m_tree, EditedRows());
    // The tree changes only in memory; saving is the caller's.
    accept();
}

void TfrmAPPParamSettings::btnCategoryClick()
{
    try {
        // Looked up at click time, so a tree without the item shows a message.
        TParamAttrItem* categories = m_tree.GetChildByKey(QStringLiteral("TESTCATEGORY"));
        if (!categories) {
            sys().Dialogs()->ShowError(QStringLiteral("找不到 TESTCATEGORY"));
            return;
        }
        TfrmAppList list(*categories, this);
        // Cancel leaves both the children and the database as they were.
        if (list.exec() != QDialog::Accepted)
            return;
        // Written now, even if the parameter dialog is later cancelled; the children have already
        // taken the new names.
        AppParamSettings::WriteCategoryButtons(m_db, *categories);
    } catch (const std::exception& e) {
        // Errors from the list or the write are shown and the dialog stays open.
        sys().Dialogs()->ShowError(e);
    }
}
