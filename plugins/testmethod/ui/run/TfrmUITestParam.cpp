#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

#include "ui_TfrmUITestParam.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/network/NetworkSamples.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/ui/definition/ParamChecks.h"
#include "plugins/testmethod/common/TestText.h"
#include "plugins/testmethod/ui/run/TfrmLumoCustomParam.h"

#include "package/files/Format.h"
#include "package/files/KeyCompare.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace TestMethod {

namespace {
enum Column { gbcKey = 0, gbcName = 1, gbcValue = 2, gbcUsed = 3, gbcIndex = 4 };
constexpr int kRowHeight = 25;
constexpr int kRecalcDelayMs = 100;
// Rows a short screen still shows: the parameters scroll below this, the
// results (the blocks of a usual group and its result) never.
constexpr int kMinParamRows = 4;
constexpr int kMinResultRows = 6;

// The height that shows this many rows under the grid's header.
int GridHeight(const QTableWidget* grid, int rows)
{
    return grid->horizontalHeader()->sizeHint().height() + rows * kRowHeight + 2 * grid->frameWidth();
}

bool IsShapeRow(const QString& key)
{
    return key.size() == 3 && key.startsWith(QLatin1String("SP"), Qt::CaseInsensitive) && key[2].isDigit();
}

// The value column's editors, one kind per row: the group number's combo box
// pZH, a choice list pCBB for an item with children, the text editor pEDIT;
// none for SDKN.
class TParamDelegate : public QStyledItemDelegate
{
public:
    explicit TParamDelegate(TfrmUITestParam* panel)
        : QStyledItemDelegate(panel)
        , m_panel(panel)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const QString key = index.siblingAtColumn(gbcKey).data().toString();
        const QString kind = m_panel->EditorFor(key);
        QWidget* editor = nullptr;
        if (kind == QLatin1String("pEDIT")) {
            editor = new QLineEdit(parent);
        } else if (!kind.isEmpty()) {
            auto* box = new QComboBox(parent);
            box->addItems(m_panel->ChoicesFor(key));
            box->setEditable(!m_panel->ChoicesFixed(key));
            editor = box;
        }
        if (editor) {
            editor->setObjectName(kind);
            m_editor = editor;
        }
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            const int at = box->findText(text);
            if (at >= 0)
                box->setCurrentIndex(at);
            if (box->isEditable())
                box->setEditText(text);
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(text);
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const QString key = index.siblingAtColumn(gbcKey).data().toString();
        QString text;
        if (auto* box = qobject_cast<QComboBox*>(editor))
            text = box->currentText();
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            text = line->text();
        m_panel->ValueEdited(key, text);
    }
    // Hands the open editor's value over, as leaving the cell would.
    void Commit()
    {
        if (m_editor)
            emit commitData(m_editor.data());
    }
    // Closes the open editor without handing its value over.
    void Discard()
    {
        if (m_editor)
            emit closeEditor(m_editor.data(), QAbstractItemDelegate::NoHint);
    }

private:
    TfrmUITestParam* m_panel;
    mutable QPointer<QWidget> m_editor;
};
} // namespace

TfrmUITestParam::TfrmUITestParam(TMethodTest& test, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmUITestParam>())
    , m_test(&test)
    , m_params(test.ParamGroup(QStringLiteral("PARAM")))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->lblTitle->setText(test.GetDisplay());
    RunModal = [](QDialog& dialog) { return dialog.exec(); };
    ui->btnRun->setDefaultAction(ui->actRun);
    ui->btnStop->setDefaultAction(ui->actStop);
    ui->btnReset->setDefaultAction(ui->actReset);
    connect(ui->gtv1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PrepareMenu();
        QMenu menu(this);
        menu.addAction(ui->miInfo);
        menu.addSeparator();
        menu.addAction(ui->miEndGroup);
        menu.addAction(ui->miSingleDelete);
        menu.exec(ui->gtv1->viewport()->mapToGlobal(at));
    });
    ui->gtvp->setItemDelegateForColumn(gbcValue, new TParamDelegate(this));
    for (int column : {gbcKey, gbcUsed, gbcIndex})
        ui->gtvp->setColumnHidden(column, true);
    ui->gtvp->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ui->gtv1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    connect(ui->actRun, &QAction::triggered, this, [this] { Command([this] { RunCommand(); }); });
    connect(ui->actInfo, &QAction::triggered, this, [this] { Command([this] { OpenInfo(); }); });
    connect(ui->miInfo, &QAction::triggered, ui->actInfo, &QAction::trigger);
    ui->gtvp->addAction(ui->miInfo);
    connect(ui->actStop, &QAction::triggered, this, [this] {
        Command([] {
            if (ITest* current = sys().Test())
                current->Stop();
        });
    });
    connect(ui->actReset, &QAction::triggered, this, [this] {
        Command([] {
            const QStringList failures = sys().Reset();
            if (!failures.isEmpty())
                sys().Dialogs()->ShowError(failures.join(QLatin1Char('\n')));
        });
    });
    connect(ui->miEndGroup, &QAction::triggered, this, [this] {
        Command([this] {
            if (m_test)
                m_test->EndGroup(true);
        });
    });
    connect(ui->miSingleDelete, &QAction::triggered, this, [this] { Command([this] { DeleteLastBlock(); }); });
    BuildRows();
    ShowUnit();
    BuildNetwork();
    test.SetRunPanel(this);
    // The values shown at once. A definition the grid cannot show (a KS
    // that is no integer) is reported by LoadData, which the screen runs
    // next, and once; the panel stays, enrolled, and shows the values at
    // the next refresh.
    try {
        RefreshParams();
    } catch (const EConvertError&) {
    }
}

TfrmUITestParam::~TfrmUITestParam()
{
    if (m_test)
        m_test->SetRunPanel(nullptr);
}

void TfrmUITestParam::Command(const std::function<void()>& action)
{
    // A command's failure is reported here: it never leaves through the event loop.
    try {
        action();
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
}

void TfrmUITestParam::ShowUnit()
{
    QTableWidgetItem* header = ui->gtv1->horizontalHeaderItem(1);
    if (m_test)
        header->setText(WithUnitSign(*m_test, header->text()));
}

void TfrmUITestParam::OpenInfo()
{
    if (!m_test)
        return;
    TfrmLumoCustomParam form(*m_test, false, this);
    form.setWindowTitle(ui->actInfo->text());
    RunModal(form);
}

// ---- IUI -------------------------------------------------------------------------------------

bool TfrmUITestParam::LoadData()
{
    // Reported here: the other panels of the screen load all the same.
    Command([this] { RefreshParams(); });
    return true;
}

bool TfrmUITestParam::CheckData()
{
    CommitEdit();
    return true;
}

void TfrmUITestParam::CloseUI()
{
    if (m_test)
        m_test->SetRunPanel(nullptr);
    m_test = nullptr;
    close();
}

void TfrmUITestParam::ReleasePanel()
{
    m_test = nullptr;
    m_params = nullptr;
    hide();
    // A hosted panel is closed by its host (CloseUI), which still holds it;
    // one no host took goes by itself.
    if (!parentWidget())
        deleteLater();
}

void TfrmUITestParam::CommitEdit()
{
    static_cast<TParamDelegate*>(ui->gtvp->itemDelegateForColumn(gbcValue))->Commit();
}

// ---- parameter rows --------------------------------------------------------------------------

void TfrmUITestParam::BuildRows()
{
    const std::vector<TRunParamRow> rows = m_test->RunPanelRows();
    QTableWidget* grid = ui->gtvp;
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TRunParamRow& row = rows[size_t(r)];
        const auto cell = [grid, r](int column, const QString& text, bool editable) {
            auto* item = new QTableWidgetItem(text);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            grid->setItem(r, column, item);
        };
        cell(gbcKey, row.Key, false);
        cell(gbcName, row.Name, false);
        cell(gbcValue, QString(), !EditorFor(row.Key).isEmpty());
        cell(gbcUsed, row.Used, false);
        cell(gbcIndex, QString::number(row.Index), false);
    }
    grid->resizeColumnToContents(gbcName);
    FitGrids();
}

void TfrmUITestParam::FitGrids()
{
    // The parameters take the height of their shown rows and no more, and
    // scroll on a short screen; the results keep their rows in view.
    QTableWidget* params = ui->gtvp;
    int shown = 0;
    for (int r = 0; r < params->rowCount(); ++r)
        shown += params->isRowHidden(r) ? 0 : 1;
    params->setMaximumHeight(GridHeight(params, shown));
    params->setMinimumHeight(GridHeight(params, std::min(shown, kMinParamRows)));
    ui->gtv1->setMinimumHeight(GridHeight(ui->gtv1, std::min(ui->gtv1->rowCount(), kMinResultRows)));
}

int TfrmUITestParam::RowOf(const QString& key) const
{
    for (int r = 0; r < ui->gtvp->rowCount(); ++r)
        if (ui->gtvp->item(r, gbcKey)->text().compare(key, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

QString TfrmUITestParam::RowValue(const QString& key) const
{
    const int r = RowOf(key);
    return r < 0 ? QString() : ui->gtvp->item(r, gbcValue)->text();
}

void TfrmUITestParam::SetRowValue(const QString& key, const QString& value)
{
    const int r = RowOf(key);
    if (r >= 0)
        ui->gtvp->item(r, gbcValue)->setText(value);
}

QString TfrmUITestParam::EditorFor(const QString& key) const
{
    if (SameKey(key, "SDKN"))
        return QString();
    if (SameKey(key, "ZH"))
        return QStringLiteral("pZH");
    TParamAttrItem* item = m_params ? m_params->GetChildByKey(key) : nullptr;
    if (item && item->Count() > 0)
        return QStringLiteral("pCBB");
    return QStringLiteral("pEDIT");
}

QStringList TfrmUITestParam::ChoicesFor(const QString& key) const
{
    QStringList choices;
    if (SameKey(key, "ZH")) {
        bool open = true;
        if (m_test)
            m_test->OnlineGroupNumbers(choices, open);
        return choices;
    }
    TParamAttrItem* item = m_params ? m_params->GetChildByKey(key) : nullptr;
    for (int i = 0; item && i < item->Count(); ++i)
        choices << item->GetChild(i)->GetValue();
    return choices;
}

bool TfrmUITestParam::ChoicesFixed(const QString& key) const
{
    if (SameKey(key, "ZH")) {
        // Only the online module's numbers when it says its list is closed.
        QStringList numbers;
        bool open = true;
        return m_test && m_test->OnlineGroupNumbers(numbers, open) && !open && !numbers.isEmpty();
    }
    TParamAttrItem* item = m_params ? m_params->GetChildByKey(key) : nullptr;
    return item && item->GetAttrValue(QStringLiteral("valuetype")).compare(QLatin1String("key"), Qt::CaseInsensitive) == 0;
}

void TfrmUITestParam::RefreshParams()
{
    for (int r = 0; r < ui->gtvp->rowCount(); ++r) {
        const QString key = ui->gtvp->item(r, gbcKey)->text();
        if (TParamAttrItem* item = m_params ? m_params->GetChildByKey(key) : nullptr)
            ui->gtvp->item(r, gbcValue)->setText(item->GetValue());
    }
    if (m_test)
        RebuildResults(StrToIntAt(m_test->ValueAt("PARAM", QStringLiteral("KS")), m_test->GetParamValue(QStringLiteral("KS"))));
    ShowShapes();
    if (m_test)
        m_test->UpdateArea();
    RefreshSDKN();
}

void TfrmUITestParam::ValueEdited(const QString& key, const QString& text)
{
    // Called from the grid's editor: a failure is reported, never thrown into the event loop.
    Command([&] { TakeValue(key, text); });
}

void TfrmUITestParam::TakeValue(const QString& key, const QString& text)
{
    if (!m_test)
        return;
    TParamAttrItem* item = m_params ? m_params->GetChildByKey(key) : nullptr;
    if (m_running) {
        // A running block keeps the values it was started with: its rate was
        // sent for its area, and its rows are stored under its record code.
        if (item)
            SetRowValue(key, item->GetValue());
        else if (IsShapeRow(key))
            ShowShapes();
        return;
    }
    const QString kind = EditorFor(key);
    // The lists and the group number follow the group's rules, and so does
    // any key of the record code, whatever its editor.
    const bool ruled = kind == QLatin1String("pZH") || kind == QLatin1String("pCBB") || m_test->IsRecordKey(key);
    if (item && ruled && !m_test->CanEditParam(key)) {
        // The editor goes with its value: handed over again (the next
        // commit before a run) it would only be refused again.
        static_cast<TParamDelegate*>(ui->gtvp->itemDelegateForColumn(gbcValue))->Discard();
        SetRowValue(key, item->GetValue());
        sys().Dialogs()->ShowMessage(kind == QLatin1String("pZH") ? Utf8("该组试验未结束,不能修改组号!")
                                                                   : Utf8("该组试验已存在数据,不能修改参数!"));
        return;
    }
    if (kind == QLatin1String("pEDIT")) {
        if (item)
            item->SetValue(text);
        SetRowValue(key, text);
        if (IsShapeRow(key)) {
            m_test->SetShapeValue(key.mid(2).toInt(), text);
            RefreshSDKN();
        } else if (SameKey(key, "SD")) {
            RefreshSDKN();
        } else if (SameKey(key, "P04") || SameKey(key, "P05") || SameKey(key, "P06")) {
            StartRecalc();
        }
        return;
    }
    if (kind.isEmpty() || !item)
        return;
    item->SetValue(text);
    SetRowValue(key, text);
    if (SameKey(key, "GG") || SameKey(key, "SS")) {
        if (SameKey(key, "SS"))
            ShowShapes();
        m_test->UpdateArea();
        RefreshSDKN();
    } else if (SameKey(key, "KS")) {
        ResizeResults();
    } else if (SameKey(key, "SD")) {
        RefreshSDKN();
    } else if (SameKey(key, "P07")) {
        StartRecalc();
    }
}

void TfrmUITestParam::StartRecalc()
{
    QPointer<TfrmUITestParam> self(this);
    QTimer::singleShot(kRecalcDelayMs, this, [self] {
        if (self && self->m_test)
            self->Command([&self] { self->m_test->RecalcLastBlock(); });
    });
}

void TfrmUITestParam::ShowKeyValues()
{
    // The test put back the values of the group's record code (a complete
    // group whose last block went after the next group's were chosen).
    for (int r = 0; m_params && r < ui->gtvp->rowCount(); ++r) {
        const QString key = ui->gtvp->item(r, gbcKey)->text();
        if (TParamAttrItem* item = m_params->GetChildByKey(key); item && m_test->IsRecordKey(key))
            SetRowValue(key, item->GetValue());
    }
    ShowShapes();
    m_test->UpdateArea();
    RefreshSDKN();
}

void TfrmUITestParam::ShowShapes()
{
    TParamAttrItem* shapes = m_params ? m_params->GetChildByKey(QStringLiteral("SS")) : nullptr;
    TParamAttrItem* shape = shapes ? shapes->GetChildByValue(shapes->GetValue()) : nullptr;
    if (!shape)
        return;
    SetRowValue(QStringLiteral("SS"), shapes->GetValue());
    for (int j = 0; j < 3; ++j) {
        const int r = RowOf(QStringLiteral("SP%1").arg(j));
        if (r < 0)
            continue;
        const QString name = shape->GetAttrValue(QStringLiteral("spn%1").arg(j));
        ui->gtvp->item(r, gbcName)->setText(name);
        ui->gtvp->item(r, gbcValue)->setText(shape->GetAttrValue(QStringLiteral("spv%1").arg(j)));
        // A value the shape does not name (a cube's third, a cylinder's
        // second and third) has no use: its row is not shown.
        ui->gtvp->setRowHidden(r, name.isEmpty());
    }
    FitGrids();
}

void TfrmUITestParam::RefreshSDKN()
{
    if (RowOf(QStringLiteral("SDKN")) < 0 || !m_test)
        return;
    CommitEdit();
    const double rate = TextToFloat(m_test->GetParamValue(QStringLiteral("SD")), 0);
    SetRowValue(QStringLiteral("SDKN"), FormatStr(rate * 0.001, 3));
}

// ---- results ---------------------------------------------------------------------------------

void TfrmUITestParam::RebuildResults(int blocks)
{
    QTableWidget* grid = ui->gtv1;
    grid->setRowCount(0);
    grid->setRowCount(std::max(blocks, 0) + 1);
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem();
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(r, c, item);
        }
        grid->item(r, 0)->setText(r < blocks ? Format(Utf8("第%d块"), {r + 1}) : Utf8("试验结果"));
    }
    FitGrids();
}

void TfrmUITestParam::ResizeResults()
{
    const int n = TextToInt(m_test ? m_test->GetParamValue(QStringLiteral("KS")) : QString(), 0);
    if (n < 1 || n > kMaxBlocks) {
        sys().Dialogs()->ShowError(Utf8("试验块数输入有误(块数范围1~100)!"));
        return;
    }
    // KS changes only before the group's first block: no row holds a result.
    RebuildResults(n);
}

void TfrmUITestParam::SetBlockResult(int block, const QString& text1, const QString& text2)
{
    if (m_params)
        m_hint = m_params->GetChildValue(QStringLiteral("ZH"));
    ui->gtv1->setToolTip(m_hint);
    if (block < 0 || block >= ui->gtv1->rowCount())
        return;
    // A block shown again with the force it was handed over with (the group's
    // result re-showing every block) is not handed over a second time.
    const bool newForce = ui->gtv1->item(block, 1)->text() != text1;
    ui->gtv1->item(block, 1)->setText(text1);
    ui->gtv1->item(block, 2)->setText(text2);
    if (m_network && newForce && block < ui->gtv1->rowCount() - 1) {
        // After the test has finished with the block (its records stored).
        QPointer<TfrmUITestParam> self(this);
        QTimer::singleShot(kRecalcDelayMs, this, [self, block] {
            if (self)
                self->HandOverBlock(block);
        });
    }
}

void TfrmUITestParam::SetResultRow(int from, int to, const QString& text1, const QString& text2)
{
    for (int r = std::max(from, 0); r < to && r < ui->gtv1->rowCount(); ++r) {
        ui->gtv1->item(r, 1)->setText(QStringLiteral("--"));
        ui->gtv1->item(r, 2)->setText(QStringLiteral("--"));
    }
    SetBlockResult(to, text1, text2);
}

void TfrmUITestParam::ClearResults()
{
    if (m_network)
        m_network->NewGroup();
    for (int r = 0; r < ui->gtv1->rowCount(); ++r) {
        ui->gtv1->item(r, 1)->setText(QString());
        ui->gtv1->item(r, 2)->setText(QString());
    }
}

QString TfrmUITestParam::ResultText(int row, int column) const
{
    const QTableWidgetItem* item = ui->gtv1->item(row, column);
    return item ? item->text() : QString();
}

int TfrmUITestParam::ResultRows() const
{
    return ui->gtv1->rowCount();
}

void TfrmUITestParam::SetEditState(bool editable, bool running)
{
    m_editable = editable;
    m_running = running;
    ui->gtvp->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    // An editor left open goes without its value: what it held when the run
    // started was taken then (CommitEdit), anything chosen since is not.
    if (!editable)
        static_cast<TParamDelegate*>(ui->gtvp->itemDelegateForColumn(gbcValue))->Discard();
    // The environment values are stored with every block too.
    for (QAction* action : {ui->miSingleDelete, ui->miEndGroup, ui->actRun, ui->actReset, ui->actInfo, ui->miInfo})
        action->setEnabled(!running);
    ui->actStop->setEnabled(true);
    ui->cbbSH->setEnabled(!running);
    ui->btnSH->setEnabled(!running);
}

void TfrmUITestParam::PrepareMenu()
{
    ui->miSingleDelete->setText(Format(Utf8("删除第%d块试验数据"), {m_test ? m_test->BlockCount() : 0}));
}

void TfrmUITestParam::DeleteLastBlock()
{
    if (!m_test)
        return;
    // The grid may hold fewer rows than the blocks done (KS lowered in the
    // definition during a group): a row that is not there is left alone.
    const auto clearRow = [this](int row) {
        for (int column : {1, 2})
            if (QTableWidgetItem* item = ui->gtv1->item(row, column))
                item->setText(QString());
    };
    int n = m_test->BlockCount();
    if (n < 1 || !m_test->Store().DeleteLastBlock())
        return;
    const bool wasComplete = n + 1 >= ui->gtv1->rowCount();
    clearRow(n - 1);
    ShowKeyValues();
    if (wasComplete) {
        TParamAttrItem* zh = m_params ? m_params->GetChildByKey(QStringLiteral("ZH")) : nullptr;
        if (zh && zh->GetValue() != ui->gtv1->toolTip() && !ui->gtv1->toolTip().isEmpty()) {
            zh->SetValue(ui->gtv1->toolTip());
            SetRowValue(QStringLiteral("ZH"), zh->GetValue());
        }
        clearRow(ui->gtv1->rowCount() - 1);
    }
    // The blocks before it that were never run ("--") go one by one, each
    // when the operator says so; where the operator keeps one the walk ends
    // there, with its row as it stands.
    for (n = m_test->BlockCount(); n > 0; n = m_test->BlockCount()) {
        if (ResultText(n - 1, 1) != QLatin1String("--") || ResultText(n - 1, 2) != QLatin1String("--"))
            break;
        if (!m_test->Store().DeleteLastBlock())
            break;
        clearRow(n - 1);
    }
}

} // namespace TestMethod
