/*
 * Drives a calibration run from one panel: a grid of run parameters on top and a grid of check
 * points below. Each parameter editor writes straight into the run's procedure, and each edit of a
 * check-point cell goes into the procedure's rows. The point commands change those rows and then
 * refill the grid through PointsChanged. The panel listens for test-state changes to enable manual
 * loading, and it registers application-wide hot keys. The destructor and closeEvent remove those
 * hot keys, and the destructor also drops the state handler and tells the run the panel is gone.
 */
#include "plugins/device/ui/calibration/TfrmVekUITestParam.h"

#include "ui_TfrmVekUITestParam.h"

#include "plugins/device/calibration/VekTest.h"
#include "package/model/DelegateEvent.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/Registration.h"
#include "package/registry/Sys.h"
#include "package/ui/Guarded.h"
#include "plugins/device/ui/calibration/TfrmUpdateCali.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Columns of the parameter grid gp and of the point grid g1.
enum { gbcKey = 0, gbcName = 1, gbcValue = 2 };
// Point grid columns: number, check point, measured value, code and error.
enum { gbcXH = 0, gbcZ = 1, gbcZ1 = 2, gbcM = 3, gbcR = 4 };
// kRowHeight sets the rows of both grids and is used again to compute the parameter grid's fixed
// height.
constexpr int kRowHeight = 25;

QTableWidgetItem* Cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

TfrmVekUITestParam::TfrmVekUITestParam(TVekTest& run, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekUITestParam>())
    , m_run(&run)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    QFont bold = ui->pnlTitle->font();
    bold.setBold(true);
    ui->pnlTitle->setFont(bold);
    ui->pnlTitle->setText(QStringLiteral("校准-") + run.Channel()->GetDisplay());
    // The handler is released first in the destructor, so later state changes do not reach this
    // panel.
    m_stateHandler = AppendHandler(sys().TestChangedState(), TNotifyEvent(this, &TfrmVekUITestParam::TestStateChanged));
    BuildView();
    ConnectCommands();
}

TfrmVekUITestParam::~TfrmVekUITestParam()
{
    m_stateHandler.Release();
    UnregisterHotKeys();
    if (m_run)
        m_run->PanelGone(this);
}

void TfrmVekUITestParam::CloseUI()
{
    close();
}

void TfrmVekUITestParam::closeEvent(QCloseEvent* event)
{
    // Hot keys are application-wide, so they go when the window closes and not only when it is
    // destroyed.
    UnregisterHotKeys();
    TfrmBaseForm::closeEvent(event);
}

QTableWidget* TfrmVekUITestParam::ParamGrid() const
{
    return ui->gp;
}

QTableWidget* TfrmVekUITestParam::PointGrid() const
{
    return ui->g1;
}

// ---- view ------------------------------------------------------------------------------

void TfrmVekUITestParam::BuildView()
{
    const QString sign = m_run->Channel()->GetUnit().sign;
    // The unit sign is part of these captions, and CorrectCaliTable builds its own captions from
    // them.
    ui->g1->horizontalHeaderItem(gbcZ)->setText(QStringLiteral("检测点(") + sign + QStringLiteral(")"));
    ui->g1->horizontalHeaderItem(gbcZ1)->setText(QStringLiteral("实测值(") + sign + QStringLiteral(")"));
    ui->g1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ui->g1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A channel without CALI is only reported; the panel is built anyway.
    if (!m_run->Channel()->GetChildByKey(QStringLiteral("CALI")))
        sys().Dialogs()->ShowMessage(QStringLiteral("找不到CALI"));
    PointsChanged();

    // The key column is hidden, but ParamRow finds rows by its text.
    ui->gp->setColumnHidden(gbcKey, true);
    ui->gp->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ui->gp->horizontalHeader()->setSectionResizeMode(gbcName, QHeaderView::ResizeToContents);
    BuildParamRows();
    // The run parameters are few and fixed: their grid is as high as its rows,
    // so the check points below get the rest of the panel.
    ui->gp->setFixedHeight(ui->gp->horizontalHeader()->sizeHint().height() + ui->gp->rowCount() * kRowHeight
                           + 2 * ui->gp->frameWidth());
    // Both buttons stay off until TestStateChanged sees a run in the manual mode.
    ui->btnFastSpeed->setEnabled(false);
    ui->btnSlowSpeed->setEnabled(false);
}

void TfrmVekUITestParam::BuildParamRows()
{
    AddParamRow(QStringLiteral("ZH"), QStringLiteral("标定组号"), m_run->Procedure().GroupNumber);
    const QString sign = m_run->Channel()->GetUnit().sign;
    if (TParamAttrItem* test = m_run->Channel()->GetChildByKey(QStringLiteral("TEST"))) {
        for (int i = 0; i < test->Count(); ++i) {
            TParamAttrItem* child = test->GetChild(i);
            const QString key = child->StoredKey();
            // TEST00 .. TEST04 here; TEST20 on are edited with the run parameters.
            if (key < QStringLiteral("TEST00") || key >= QStringLiteral("TEST20"))
                continue;
            QString name = child->GetDisplay();
            // The six-character "[UNIT]" is replaced by the unit sign, so "max [UNIT]" with sign
            // "kN" reads "max kN".
            if (const int at = name.indexOf(QStringLiteral("[UNIT]")); at >= 0)
                name.replace(at, 6, sign);
            AddParamRow(key, name, child->GetValue());
        }
    }
    AddParamRow(QStringLiteral("XZ"), ui->actCali->text(), QString());
}

void TfrmVekUITestParam::AddParamRow(const QString& key, const QString& name, const QString& value)
{
    const int row = ui->gp->rowCount();
    ui->gp->insertRow(row);
    ui->gp->setItem(row, gbcKey, Cell(key, false));
    ui->gp->setItem(row, gbcName, Cell(name, false));
    // A non-editable item under the widget keeps the table from opening its own editor in that
    // cell.
    ui->gp->setItem(row, gbcValue, Cell(QString(), false));
    ui->gp->setCellWidget(row, gbcValue, MakeEditor(key, value));
}

// The value editor of a parameter row: the load-mode list, a text field
// written into the channel's TEST group at every change, the group number's
// field, or the correction's button.
QWidget* TfrmVekUITestParam::MakeEditor(const QString& key, const QString& value)
{
    if (key == QStringLiteral("TEST00")) {
        m_mode = new QComboBox;
        m_mode->setObjectName(QStringLiteral("pTEST00"));
        m_mode->addItems(LoadModeTexts());
        bool ok = false;
        const int mode = value.trimmed().toInt(&ok);
        // A value that is not a number or is out of range selects nothing (-1). With four texts, "
        // 2 " selects index 2 and "7" gives -1.
        m_mode->setCurrentIndex(ok && mode >= 0 && mode < LoadModeTexts().size() ? mode : -1);
        // The handler is connected after the initial selection, so opening the panel writes
        // nothing back; index -1 is ignored.
        connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0)
                m_run->Procedure().SetTestValue(QStringLiteral("TEST00"), QString::number(index));
        });
        return m_mode;
    }
    if (key == QStringLiteral("XZ")) {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* field = new QLineEdit;
        field->setReadOnly(true);
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("pXZ"));
        button->setText(QStringLiteral("…"));
        connect(button, &QToolButton::clicked, this, [this] { Guarded([this] { CorrectCaliTable(); }); });
        layout->addWidget(field);
        layout->addWidget(button);
        return box;
    }
    // The value is set before the textChanged connection, so the initial text is not written back.
    auto* edit = new QLineEdit(value);
    edit->setObjectName(QStringLiteral("p") + key);
    edit->setFrame(false);
    // The group number goes to the procedure's GroupNumber, and every other key goes to its TEST
    // value, on each keystroke.
    if (key == QStringLiteral("ZH"))
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_run->Procedure().GroupNumber = text; });
    else
        connect(edit, &QLineEdit::textChanged, this,
                [this, key](const QString& text) { m_run->Procedure().SetTestValue(key, text); });
    return edit;
}

int TfrmVekUITestParam::ParamRow(const QString& key) const
{
    for (int row = 0; row < ui->gp->rowCount(); ++row)
        if (ui->gp->item(row, gbcKey)->text() == key)
            return row;
    // -1 means the key has no row, for example when the channel has no TEST group.
    return -1;
}

void TfrmVekUITestParam::PointsChanged()
{
    // setItem emits cellChanged; m_filling makes PointEdited ignore these refills.
    m_filling = true;
    const auto& rows = m_run->Procedure().Rows();
    ui->g1->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& point = rows[size_t(i)];
        ui->g1->setItem(i, gbcXH, Cell(QString::number(i + 1), false));
        // Only the check-point column can be edited, and only while the panel is unlocked.
        ui->g1->setItem(i, gbcZ, Cell(point.Check, !m_locked));
        ui->g1->setItem(i, gbcZ1, Cell(point.Measured, false));
        ui->g1->setItem(i, gbcM, Cell(point.Code, false));
        ui->g1->setItem(i, gbcR, Cell(point.Error, false));
    }
    m_filling = false;
}

void TfrmVekUITestParam::PointEdited(int row, int column)
{
    auto& rows = m_run->Procedure().Rows();
    // Edits of other columns, or of rows the procedure no longer has, are ignored.
    if (m_filling || column != gbcZ || row < 0 || row >= int(rows.size()))
        return;
    rows[size_t(row)].Check = ui->g1->item(row, column)->text().trimmed();
}

// ---- commands --------------------------------------------------------------------------

void TfrmVekUITestParam::ConnectCommands()
{
    const auto bind = [this](QAction* action, void (TfrmVekUITestParam::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] { Guarded([this, command] { (this->*command)(); }); });
    };
    bind(ui->actKS, &TfrmVekUITestParam::actKSExecute);
    bind(ui->actMS, &TfrmVekUITestParam::actMSExecute);
    bind(ui->actENTER, &TfrmVekUITestParam::actENTERExecute);
    bind(ui->actRun, &TfrmVekUITestParam::actRunExecute);
    bind(ui->actStop, &TfrmVekUITestParam::actStopExecute);
    bind(ui->actReset, &TfrmVekUITestParam::actResetExecute);
    bind(ui->actAdd, &TfrmVekUITestParam::actAddExecute);
    bind(ui->actDelete, &TfrmVekUITestParam::actDeleteExecute);
    bind(ui->actClearSpace, &TfrmVekUITestParam::actClearSpaceExecute);
    bind(ui->actCalc, &TfrmVekUITestParam::actCalcExecute);
    bind(ui->actCali, &TfrmVekUITestParam::CorrectCaliTable);
    // The buttons trigger the actions, so clicks and hot keys run the same guarded commands.
    const std::pair<QPushButton*, QAction*> buttons[] = {
        {ui->btnFastSpeed, ui->actKS}, {ui->btnSlowSpeed, ui->actMS}, {ui->btnCJ, ui->actENTER},
        {ui->btnStart, ui->actRun},    {ui->btnStop, ui->actStop},     {ui->btnReset, ui->actReset}};
    for (const auto& [button, action] : buttons)
        connect(button, &QPushButton::clicked, action, &QAction::trigger);

    m_pm1 = new QMenu(this);
    m_pm1->setObjectName(QStringLiteral("pm1"));
    m_pm1->addActions({ui->actAdd, ui->actDelete, ui->actClearSpace});
    m_pm1->addSeparator();
    m_pm1->addAction(ui->actESC);
    m_pm1->addSeparator();
    m_pm1->addActions({ui->actCalc, ui->actCali});
    // Both grids show the same menu at the click point, mapped from the grid's viewport to the
    // screen.
    for (QTableWidget* grid : {ui->gp, ui->g1})
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& at) { m_pm1->popup(grid->viewport()->mapToGlobal(at)); });
    // This is connected after BuildView has filled the grid, so the first fill raises no edits.
    connect(ui->g1, &QTableWidget::cellChanged, this, &TfrmVekUITestParam::PointEdited);
}

void TfrmVekUITestParam::actKSExecute()
{
    ManualStep(true);
}

void TfrmVekUITestParam::actMSExecute()
{
    ManualStep(false);
}

void TfrmVekUITestParam::ManualStep(bool fast)
{
    if (!m_run->ManualStep(fast))
        sys().Dialogs()->ShowError(QStringLiteral("发送失败!"));
}

void TfrmVekUITestParam::actENTERExecute()
{
    m_run->Capture();
}

void TfrmVekUITestParam::actRunExecute()
{
    // Without a current test, nothing happens.
    if (ITest* test = sys().Test())
        test->Run();
}

void TfrmVekUITestParam::actStopExecute()
{
    if (ITest* test = sys().Test())
        test->Stop();
}

void TfrmVekUITestParam::actResetExecute()
{
    const QStringList failures = sys().Reset();
    // Each failure text gets its own line in one error box.
    if (!failures.isEmpty())
        sys().Dialogs()->ShowError(failures.join(QLatin1Char('\n')));
}

void TfrmVekUITestParam::actAddExecute()
{
    // When AddRow refuses, the rows are unchanged, so only an error is shown.
    if (m_run->Procedure().AddRow())
        PointsChanged();
    else
        sys().Dialogs()->ShowError(QStringLiteral("校准点数不能多于15点!"));
}

void TfrmVekUITestParam::actDeleteExecute()
{
    // Each row command changes the procedure's rows, and PointsChanged then rebuilds the grid from
    // them.
    m_run->Procedure().DeleteRow();
    PointsChanged();
}

void TfrmVekUITestParam::actClearSpaceExecute()
{
    m_run->Procedure().ClearEmptyRows();
    PointsChanged();
}

void TfrmVekUITestParam::actCalcExecute()
{
    m_run->Procedure().ExtendCodes();
    PointsChanged();
}

// ---- the procedure ---------------------------------------------------------------------

bool TfrmVekUITestParam::CheckTestParams()
{
    // Moving the focus away ends any open cell editor, so its text reaches the rows before the
    // check.
    ui->btnCJ->setFocus();
    return m_run->Procedure().CheckTestParams();
}

void TfrmVekUITestParam::GroupNumberChanged()
{
    // The field's own textChanged handler writes the same value back into GroupNumber.
    SetGroupNumber(m_run->Procedure().GroupNumber);
}

QString TfrmVekUITestParam::GetGroupNumber()
{
    const int row = ParamRow(QStringLiteral("ZH"));
    // qobject_cast returns null if the cell holds another widget, and the result is then empty.
    auto* edit = row >= 0 ? qobject_cast<QLineEdit*>(ui->gp->cellWidget(row, gbcValue)) : nullptr;
    return edit ? edit->text() : QString();
}

void TfrmVekUITestParam::SetGroupNumber(const QString& text)
{
    const int row = ParamRow(QStringLiteral("ZH"));
    if (auto* edit = row >= 0 ? qobject_cast<QLineEdit*>(ui->gp->cellWidget(row, gbcValue)) : nullptr)
        edit->setText(text);
}

void TfrmVekUITestParam::EnableEditing(bool locked)
{
    // m_locked is also read by PointsChanged, so a refill while locked keeps check points
    // read-only.
    m_locked = locked;
    const auto triggers = locked ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                       | QAbstractItemView::AnyKeyPressed;
    ui->g1->setEditTriggers(triggers);
    for (int row = 0; row < ui->gp->rowCount(); ++row)
        if (QWidget* editor = ui->gp->cellWidget(row, gbcValue))
            editor->setEnabled(!locked);
    // The capture, run, stop and manual-step actions stay enabled while locked.
    for (QAction* action : {ui->actAdd, ui->actDelete, ui->actClearSpace, ui->actCalc, ui->actCali})
        action->setEnabled(!locked);
    ui->btnStart->setEnabled(!locked);
    ui->btnReset->setEnabled(!locked);
}

void TfrmVekUITestParam::TestStateChanged(QObject* sender)
{
    auto* change = qobject_cast<TTCState*>(sender);
    if (!change)
        return;
    // Manual loading is enabled only while the state counts as running and the judge mode is 2;
    // any other state turns both buttons off.
    const bool manual = TVekTest::Running(change->NewState) && m_run->Procedure().Judge().Mode == 2;
    ui->btnFastSpeed->setEnabled(manual);
    ui->btnSlowSpeed->setEnabled(manual);
}

// Space captures, Up and Down load fast and slow, in whichever window of the
// program has the focus; each runs its command even when its button is
// disabled (Up and Down also in the automatic mode).
void TfrmVekUITestParam::RegisterHotKeys()
{
    // A second call registers nothing, so keys are never bound twice.
    if (HotKeysRegistered())
        return;
    const std::pair<Qt::Key, QAction*> keys[] = {
        {Qt::Key_Space, ui->actENTER}, {Qt::Key_Up, ui->actKS}, {Qt::Key_Down, ui->actMS}};
    for (size_t i = 0; i < m_hotKeys.size(); ++i) {
        // ApplicationShortcut fires in any window of the program. Without auto-repeat, holding a
        // key triggers once.
        auto* shortcut = new QShortcut(QKeySequence(keys[i].first), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setAutoRepeat(false);
        // The commands' actions stay enabled while their buttons may not be.
        connect(shortcut, &QShortcut::activated, keys[i].second, &QAction::trigger);
        m_hotKeys[i] = shortcut;
    }
}

void TfrmVekUITestParam::UnregisterHotKeys()
{
    // Nulling each slot makes a later call, such as the destructor after closeEvent, delete
    // nothing.
    for (QShortcut*& shortcut : m_hotKeys) {
        delete shortcut;
        shortcut = nullptr;
    }
}

void TfrmVekUITestParam::CorrectCaliTable()
{
    TfrmUpdateCali dialog(*m_run, this);
    const auto header = [this](int column) { return ui->g1->horizontalHeaderItem(column)->text(); };
    // Both sides reuse the point grid's captions, with the unit sign. The right side renames check
    // point and measured code to the points and codes in use.
    dialog.SetCaptions({header(gbcXH), header(gbcZ), header(gbcM)},
                       {header(gbcXH), header(gbcZ).replace(QStringLiteral("检测点"), QStringLiteral("使用点")),
                        header(gbcM).replace(QStringLiteral("实测码"), QStringLiteral("使用码"))});
    std::vector<TCaliRow> left;
    const auto& rows = m_run->Procedure().Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        left.push_back({QString::number(i + 1), rows[i].Check, rows[i].Code});
    dialog.SetLeftRows(left);
    // Only an accepted dialog changes the channel, by applying the edited right table.
    if (dialog.exec() == QDialog::Accepted)
        dialog.Table().ApplyToChannel(*m_run->Channel());
}
