/*
 * Dialog listing the quick-bar buttons read by TDispButtonEditor, a name and a tick per row, each
 * cell carrying the row's id. Every tick change goes straight into the editor's cache; OK hands
 * the editor to SaveOrReport and closes only when that returns true. The dialog owns the editor,
 * so closing without a save discards the cached changes along with it.
 */
#include "shell/admin/settings/TfrmDispButton.h"
#include "shell/admin/SaveOrReport.h"

#include "ui_TfrmDispButton.h"

#include "package/registry/Sys.h"

#include <QHeaderView>

namespace {
// Item role that carries the SysParam id.
const int kIdRole = Qt::UserRole;
} // namespace

TfrmDispButton::TfrmDispButton(IDB& db, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmDispButton>())
    , m_editor(std::make_unique<TDispButtonEditor>(db))
{
    ui->setupUi(this);
    // No text editing; the tick still toggles as a user-checkable item.
    ui->grdButton->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->grdButton->verticalHeader()->hide();
    ui->grdButton->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->grdButton->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    const std::vector<TDispButton> buttons = m_editor->Buttons();
    ui->grdButton->setRowCount(int(buttons.size()));
    for (int r = 0; r < int(buttons.size()); ++r) {
        auto* name = new QTableWidgetItem(buttons[size_t(r)].chs);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Both cells keep the id, though only the tick column uses it.
        name->setData(kIdRole, buttons[size_t(r)].id);
        ui->grdButton->setItem(r, 0, name);
        auto* shown = new QTableWidgetItem;
        shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The ticks are set before itemChanged is connected, so filling the grid sends nothing to
        // the editor.
        shown->setCheckState(buttons[size_t(r)].shown ? Qt::Checked : Qt::Unchecked);
        shown->setData(kIdRole, buttons[size_t(r)].id);
        ui->grdButton->setItem(r, 1, shown);
    }
    connect(ui->grdButton, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Changes in the name column are ignored.
        if (item->column() == 1)
            m_editor->SetShown(item->data(kIdRole).toString(), item->checkState() == Qt::Checked);
    });
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmDispButton::btnOKClick);
}

TfrmDispButton::~TfrmDispButton() = default;

void TfrmDispButton::btnOKClick()
{
    // A false result keeps the dialog open with its cached changes.
    if (SaveOrReport(*m_editor))
        accept();
}
