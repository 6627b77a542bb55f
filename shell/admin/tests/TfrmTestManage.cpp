/*
 * Test-management dialog. m_panels holds one TManageData per test, and the tree's top-level items
 * are kept in the same order, so a tree row index addresses the panel list directly; every add,
 * rename and delete updates both lists together. Selecting a node shows that test's settings
 * panel, which TestSettings builds from the test's type. Adding and renaming go through
 * TfrmAddTest, and deleting goes through TfrmDeleteTest; each one that succeeds sets m_changed.
 * Saving, with or without closing, hands the panels to TManagePanels::Save.
 */
#include "shell/admin/tests/TfrmTestManage.h"

#include "ui_TfrmTestManage.h"

#include "shell/admin/tests/TfrmAddTest.h"
#include "shell/admin/tests/TfrmDeleteTest.h"
#include "package/files/SysFunction.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/ui/Guarded.h"
#include "package/ui/BaseForm.h"

#include <QSignalBlocker>

namespace {

// Finds the test type by the test's value and asks it for the settings UI of the definition file.
// An unknown type throws instead of returning null.
IUI* TestSettings(const TManageData& data)
{
    ITestTypeManager* types = sys().TestTypeManager();
    const int index = types->IndexOf(data.value);
    if (index < 0)
        throw Exception(Format(QStringLiteral("not find TestType %s"), {data.value}));
    return types->GetItem(index)->GetTestSettings(data.fileName);
}

TManageData DataOf(IMainInfo& entry)
{
    return {entry.GetKey(), entry.GetDisplay(), entry.GetValue(), entry.FileName()};
}

} // namespace

TfrmTestManage::TfrmTestManage(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmTestManage>())
    , m_folder(TSysRootIntfObj::ProgramFolder())
{
    ui->setupUi(this);
    setFont(TfrmBaseForm::HouseFont());
    m_panels = std::make_unique<TManagePanels>(ui->grp1, &TestSettings);
    // Each tool button shows its action, and each action's triggered signal then calls its handler
    // through Guarded.
    const std::pair<QToolButton*, QAction*> tools[] = {{ui->tbtn_act4, ui->act4},
                                                       {ui->tbtn_act5, ui->act5},
                                                       {ui->tbtn_act6, ui->act6},
                                                       {ui->tbtn_act7, ui->act7},
                                                       {ui->tbtn_act8, ui->act8}};
    for (const auto& [button, action] : tools)
        button->setDefaultAction(action);
    const std::pair<QAction*, void (TfrmTestManage::*)()> handlers[] = {
        {ui->act4, &TfrmTestManage::act4Click}, {ui->act5, &TfrmTestManage::act5Click},
        {ui->act6, &TfrmTestManage::act6Click}, {ui->act7, &TfrmTestManage::act7Click},
        {ui->act8, &TfrmTestManage::act8Click}};
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler, this); });
    ui->splitter1->setStretchFactor(1, 1);
    ui->splitter1->setSizes({200, 680});

    // Panels and tree nodes are appended in the test manager's order, so index i names the same
    // test in both lists.
    ITestManager* tests = sys().TestManager();
    for (int i = 0; i < tests->Count(); ++i) {
        m_panels->Append(DataOf(*tests->GetTestInfo(i)));
        new QTreeWidgetItem(ui->tv1, QStringList{m_panels->At(i).display});
    }
    // The selection handler is connected only after the tree is filled.
    connect(ui->tv1, &QTreeWidget::currentItemChanged, this, [this] { Guarded(&TfrmTestManage::NodeSelected, this); });
}

TfrmTestManage::~TfrmTestManage()
{
    m_panels.reset();
}

int TfrmTestManage::SelectedIndex() const
{
    QTreeWidgetItem* node = ui->tv1->currentItem();
    // The top-level row of the current node, which is also the panel index; -1 when no node is
    // current.
    return node ? ui->tv1->indexOfTopLevelItem(node) : -1;
}

void TfrmTestManage::NodeSelected()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    m_panels->Show(index);
    ui->grp1->setTitle(m_panels->At(index).display);
}

void TfrmTestManage::act4Click()
{
    TfrmAddTest editor(TfrmAddTest::TMode::New, m_folder, this);
    editor.setWindowTitle(QStringLiteral("新增试验"));
    if (editor.exec() != QDialog::Accepted)
        return;
    ITestManager* tests = sys().TestManager();
    // The new definition file is loaded into the test manager. When the manager then knows the
    // key, the data comes from its entry; otherwise it comes from the dialog's fields.
    tests->LoadFromFile(editor.FileName());
    const int entry = tests->IndexOf(editor.Key());
    TManageData data{editor.Key(), editor.Display(), editor.Value(), editor.FileName()};
    if (entry >= 0)
        data = DataOf(*tests->GetTestInfo(entry));
    m_panels->Append(data);
    // Making the new node current fires currentItemChanged, so NodeSelected shows the new test's
    // panel.
    ui->tv1->setCurrentItem(new QTreeWidgetItem(ui->tv1, QStringList{data.display}));
    m_changed = true;
}

void TfrmTestManage::act5Click()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    TManageData& data = m_panels->At(index);
    TfrmAddTest editor(TfrmAddTest::TMode::Change, m_folder, this);
    editor.setWindowTitle(QStringLiteral("修改试验"));
    editor.SetTest(data.key, data.display, data.value);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The dialog rewrote the definition file, so it is loaded again. Only the display name is
    // copied into the panel data and the tree.
    sys().TestManager()->LoadFromFile(data.fileName);
    data.display = editor.Display();
    ui->tv1->currentItem()->setText(0, data.display);
    ui->grp1->setTitle(data.display);
    m_changed = true;
}

void TfrmTestManage::act6Click()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const TManageData& data = m_panels->At(index);
    ITest* loaded = sys().Test();
    // A test whose key matches the loaded test case-insensitively is refused before the
    // confirmation dialog opens.
    if (loaded && loaded->GetKey().compare(data.key, Qt::CaseInsensitive) == 0) {
        sys().Dialogs()->ShowError(QStringLiteral("试验在使用中,不能删除!"));
        return;
    }
    TfrmDeleteTest confirm(m_folder, data.key, data.display, data.fileName, this);
    if (confirm.exec() != QDialog::Accepted)
        return;
    // The key is copied before Remove, because data refers into the panel list.
    const QString key = data.key;
    m_panels->Remove(index);
    sys().TestManager()->UnLoadFile(key);
    m_changed = true;
    {
        // The tree follows the data list only after the node is gone.
        const QSignalBlocker blocker(ui->tv1);
        delete ui->tv1->topLevelItem(index);
        const int count = ui->tv1->topLevelItemCount();
        // The next node takes the removed node's place, or else the last one. For example,
        // removing row 2 of 3 leaves 2 nodes, so row 1 is selected.
        ui->tv1->setCurrentItem(count == 0 ? nullptr : ui->tv1->topLevelItem(qMin(index, count - 1)));
    }
    // The title is cleared so that when the tree is empty and NodeSelected returns early, no old
    // name remains.
    ui->grp1->setTitle(QString());
    NodeSelected();
}

void TfrmTestManage::act7Click()
{
    // Every message from the panels' save is shown as an error through the callback.
    m_panels->Save([](const QString& message) { sys().Dialogs()->ShowError(message); });
}

void TfrmTestManage::act8Click()
{
    // The dialog closes also when a panel refused its check.
    act7Click();
    accept();
}
