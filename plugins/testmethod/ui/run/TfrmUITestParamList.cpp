/*
 * Builds the four page grids from the test's run parameters, then loads each item's value into its
 * row. FillGrids routes each item to the grid whose index TestParamPage gives, so the order of
 * m_grids must match those page numbers, and an item with a negative page has no row anywhere.
 * Cell access by key goes through GridOf, which searches the grids in order. SaveData writes the
 * rows back into the items only after CheckData accepts them all, then writes the whole list to
 * the file.
 */
#include "plugins/testmethod/ui/run/TfrmUITestParamList.h"

#include "ui_TfrmUITestParamList.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/ui/definition/TfrmLumoCustomParamName.h"
#include "plugins/testmethod/ui/definition/ParamGroupEditors.h"

#include "package/files/KeyCompare.h"
#include "package/intf/DialogIntf.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"
#include "package/ui/ParamGrid.h"

#include <QApplication>
#include <QTableWidget>
#include <QToolButton>

namespace TestMethod {

namespace {

// Rows with these keys get an editor button, and SaveData never writes their cell text back: their
// values change only through the group editors.
bool IsButtonParam(const QString& key)
{
    return SameKey(key, "TP03") || SameKey(key, "TP04") || SameKey(key, "TP05");
}
} // namespace

TfrmUITestParamList::TfrmUITestParamList(TMethodTest& test, QWidget* parent)
    : QWidget(parent)
    , OpenGroupEditor(&TfrmUITestParamList::OpenEditor)
    , ui(std::make_unique<Ui::TfrmUITestParamList>())
    , m_test(test)
{
    // CloseUI's close() therefore also frees the panel, so a host must drop its pointer once
    // CloseUI returns.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    m_grids = {ui->gtvSys, ui->gtvReport, ui->gtvWait, ui->gtvBreak};
    for (QTableWidget* grid : m_grids)
        ParamGrid::Setup(grid);
    // FillGrids has to run before LoadData, because SetCellText skips a key that has no row yet.
    FillGrids();
    LoadData();
    ui->pcMain->setCurrentWidget(ui->tsBreak);
}

TfrmUITestParamList::~TfrmUITestParamList() = default;

void TfrmUITestParamList::FillGrids()
{
    TTestParam* params = m_test.TestParams();
    for (int i = 0; params && i < params->Count(); ++i) {
        TParamAttrItem* item = params->GetChild(i);
        // A key with page -1 is left out, so GridOf later returns nullptr for it and LoadData and
        // SaveData pass over it.
        const int page = TestParamPage(item->GetKey());
        if (page >= 0)
            AddRow(m_grids[size_t(page)], item->GetKey(), WithUnitSign(m_test, item->GetDisplay()));
    }
}

void TfrmUITestParamList::AddRow(QTableWidget* grid, const QString& key, const QString& name)
{
    const int row = ParamGrid::AddRow(grid, key, name, IsSwitchParam(key));
    if (!IsButtonParam(key))
        return;
    // A read-only field with the button opening the group's editor.
    QToolButton* button = ParamGrid::AddButton(grid, row, QStringLiteral("btn") + key);
    // The key is captured by value so that each button opens its own row's editor after AddRow
    // returns. The call goes through OpenGroupEditor, which a test can replace.
    connect(button, &QToolButton::clicked, this, [this, key] { OpenGroupEditor(m_test, key); });
}

void TfrmUITestParamList::OpenEditor(TMethodTest& test, const QString& key)
{
    // The editor is parented to whichever window is active when the button is clicked; that can be
    // null.
    QWidget* parent = QApplication::activeWindow();
    if (key == QLatin1String("TP03"))
        TfrmLumoCustomParamName(test, parent).exec();
    else if (key == QLatin1String("TP04"))
        TfrmSpeedParam(test, parent).exec();
    else if (key == QLatin1String("TP05"))
        TfrmProtectParam(test, parent).exec();
}

QTableWidget* TfrmUITestParamList::GridOf(const QString& key) const
{
    for (QTableWidget* grid : m_grids)
        if (ParamGrid::Row(grid, key) >= 0)
            return grid;
    return nullptr;
}

QString TfrmUITestParamList::CellText(const QString& key) const
{
    QTableWidget* grid = GridOf(key);
    return grid ? ParamGrid::Value(grid, ParamGrid::Row(grid, key)) : QString();
}

void TfrmUITestParamList::SetCellText(const QString& key, const QString& text)
{
    if (QTableWidget* grid = GridOf(key))
        ParamGrid::SetValue(grid, ParamGrid::Row(grid, key), text);
}

int TfrmUITestParamList::CurrentPage() const
{
    return ui->pcMain->currentIndex();
}

bool TfrmUITestParamList::LoadData()
{
    TTestParam* params = m_test.TestParams();
    for (int i = 0; params && i < params->Count(); ++i)
        SetCellText(params->GetChild(i)->GetKey(), params->GetChild(i)->GetValue());
    return true;
}

std::vector<TParamRow> TfrmUITestParamList::Rows() const
{
    std::vector<TParamRow> rows;
    for (const QTableWidget* grid : m_grids)
        for (const TParamRow& row : ParamGrid::Rows(grid))
            rows.push_back(row);
    return rows;
}

bool TfrmUITestParamList::CheckData()
{
    // An empty text means every row passed; otherwise the text names the first refused field.
    const QString error = CheckTestParamRows(Rows());
    if (error.isEmpty())
        return true;
    sys().Dialogs()->ShowError(error);
    return false;
}

bool TfrmUITestParamList::SaveData()
{
    if (!CheckData())
        return false;
    TTestParam* params = m_test.TestParams();
    for (const TParamRow& row : Rows())
        if (TParamAttrItem* item = params ? params->GetChildByKey(row.Key) : nullptr)
            if (!IsButtonParam(row.Key))
                item->SetValue(row.Value);
    try {
        // If the write throws, the items keep the values just set in memory even though the file
        // was not updated.
        m_test.SaveTestParamList(*m_test.TestParamList(), QString());
    } catch (const std::exception& failure) {
        sys().Dialogs()->ShowError(failure);
        return false;
    }
    return true;
}

void TfrmUITestParamList::CloseUI()
{
    close();
}

} // namespace TestMethod
