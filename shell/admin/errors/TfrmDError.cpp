/*
 * Shows one device type's error definitions in a three-column grid and edits them through its own
 * TDErrorEditor. New and change open TfrmEditDError with a check that calls the editor's Check for
 * the target row (-1 when new), so a refused number keeps that dialog open. The accepted item then
 * goes to Append or Change. Every change or delete refills the grid from the editor's rows. Only a
 * successful SaveOrReport goes on to the info message or closing.
 */
#include "shell/admin/errors/TfrmDError.h"
#include "shell/admin/SaveOrReport.h"

#include "ui_TfrmDError.h"

#include "shell/admin/errors/TfrmEditDError.h"
#include "package/registry/Sys.h"
#include "package/ui/Guarded.h"
#include "package/ui/BaseForm.h"

#include <QHeaderView>

TfrmDError::TfrmDError(IDB& db, const QString& typeKey, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmDError>())
    , m_editor(std::make_unique<TDErrorEditor>(db, typeKey))
{
    ui->setupUi(this);
    // The house font is set by hand, since this dialog is a plain QDialog.
    setFont(TfrmBaseForm::HouseFont());
    const std::pair<QToolButton*, QAction*> tools[] = {{ui->tbtn_act1, ui->act1},
                                                       {ui->tbtn_act2, ui->act2},
                                                       {ui->tbtn_act3, ui->act3},
                                                       {ui->tbtn_act7, ui->act7},
                                                       {ui->tbtn_act8, ui->act8}};
    for (const auto& [button, action] : tools)
        button->setDefaultAction(action);
    const std::pair<QAction*, void (TfrmDError::*)()> handlers[] = {
        {ui->act1, &TfrmDError::act1Click}, {ui->act2, &TfrmDError::act2Click}, {ui->act3, &TfrmDError::act3Click},
        {ui->act7, &TfrmDError::act7Click}, {ui->act8, &TfrmDError::act8Click}};
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler, this); });
    ui->grdDError->verticalHeader()->hide();
    ui->grdDError->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->grdDError->horizontalHeader()->setStretchLastSection(true);
    // The initial fill focuses the first row when any exist.
    FillGrid(0);
}

TfrmDError::~TfrmDError() = default;

void TfrmDError::FillGrid(int focus)
{
    const std::vector<TDictionaryItem> rows = m_editor->Rows();
    ui->grdDError->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        // The description on one line in the grid; the editor shows it whole.
        QString description = rows[size_t(r)].value;
        description.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString cells[] = {rows[size_t(r)].id, rows[size_t(r)].title, description};
        for (int c = 0; c < 3; ++c)
            ui->grdDError->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (!rows.empty())
        ui->grdDError->setCurrentCell(qBound(0, focus, int(rows.size()) - 1), 0);
}

void TfrmDError::act1Click()
{
    TfrmEditDError editor(m_editor->NewItem(), [this](const TDictionaryItem& item) { return m_editor->Check(item, -1); },
                          this);
    editor.setWindowTitle(QStringLiteral("新增定义"));
    if (editor.exec() != QDialog::Accepted)
        return;
    m_editor->Append(editor.Item());
    // rowCount is read before the refill, so it is the appended row's index: with n rows, the new
    // row is n.
    FillGrid(ui->grdDError->rowCount());
}

void TfrmDError::act2Click()
{
    const int row = ui->grdDError->currentRow();
    // The rows are read afresh, so the editor starts from the stored item and the row index is
    // checked against the real count.
    const std::vector<TDictionaryItem> rows = m_editor->Rows();
    if (row < 0 || row >= int(rows.size()))
        return;
    TfrmEditDError editor(
        rows[size_t(row)], [this, row](const TDictionaryItem& item) { return m_editor->Check(item, row); }, this);
    editor.setWindowTitle(QStringLiteral("修改定义"));
    if (editor.exec() != QDialog::Accepted)
        return;
    m_editor->Change(row, editor.Item());
    FillGrid(row);
}

void TfrmDError::act3Click()
{
    const int row = ui->grdDError->currentRow();
    if (row < 0 || row >= ui->grdDError->rowCount())
        return;
    if (!sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("确定删除?")))
        return;
    m_editor->Delete(row);
    // Refilling at the deleted position focuses the next row, or the new last row when the deleted
    // row was last.
    FillGrid(row);
}

bool TfrmDError::Save()
{
    return SaveOrReport(*m_editor);
}

void TfrmDError::act7Click()
{
    if (Save())
        sys().Dialogs()->ShowInfo(QStringLiteral("保存成功!"));
}

void TfrmDError::act8Click()
{
    // A failed write keeps the dialog open with its changes.
    if (Save())
        accept();
}
