/*
 * Lists the device manager's devices as top-level tree nodes and appends matching entries to
 * TManagePanels in the same order, so one index addresses both. Each panel's editor is obtained
 * through DeviceSettings. Toolbar actions act on the selected node: Selected maps the node to its
 * panel data, and SelectedDevice turns the data's key back into a loaded device. Export and import
 * copy definition files through DeviceFiles, and backup and restore call the device after a
 * question. Every action and node change runs through Guarded.
 */
#include "shell/admin/devices/TfrmDeviceManage.h"

#include "ui_TfrmDeviceManage.h"

#include "shell/admin/devices/DeviceFiles.h"
#include "shell/admin/errors/TfrmDError.h"
#include "package/files/SysFunction.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"
#include "package/ui/Guarded.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// Resolves a node's editor: its value names a device type, and that type supplies the settings UI
// for the node's file. An unknown type raises an exception with the type text.
IUI* DeviceSettings(const TManageData& data)
{
    IDeviceTypeManager* types = sys().DeviceTypeManager();
    const int index = types->IndexOf(data.value);
    if (index < 0)
        throw Exception(Format(QStringLiteral("not find DeviceType %s"), {data.value}));
    return types->GetItem(index)->GetDeviceSettings(data.fileName);
}

} // namespace

TfrmDeviceManage::TfrmDeviceManage(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmDeviceManage>())
{
    ui->setupUi(this);
    m_panels = std::make_unique<TManagePanels>(ui->grp1, &DeviceSettings);
    const std::pair<QToolButton*, QAction*> tools[] = {
        {ui->tbtn_actAdd, ui->actAdd},         {ui->tbtn_actDelete, ui->actDelete},
        {ui->tbtn_actExport, ui->actExport},   {ui->tbtn_actImport, ui->actImport},
        {ui->tbtn_actBackup, ui->actBackup},   {ui->tbtn_actRestore, ui->actRestore},
        {ui->tbtn_actDError, ui->actDError},   {ui->tbtn_act7, ui->act7},
        {ui->tbtn_act8, ui->act8}};
    // Each tool button takes its text, icon and enabled state from its action.
    for (const auto& [button, action] : tools)
        button->setDefaultAction(action);
    // "新增设备", "修改设备" and "删除设备" do nothing: devices come from their definition files.
    const std::pair<QAction*, void (TfrmDeviceManage::*)()> handlers[] = {
        {ui->actExport, &TfrmDeviceManage::actExportClick},   {ui->actImport, &TfrmDeviceManage::actImportClick},
        {ui->actBackup, &TfrmDeviceManage::actBackupClick},   {ui->actRestore, &TfrmDeviceManage::actRestoreClick},
        {ui->actDError, &TfrmDeviceManage::actDErrorClick},   {ui->act7, &TfrmDeviceManage::act7Click},
        {ui->act8, &TfrmDeviceManage::act8Click}};
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler, this); });
    ui->splitter1->setStretchFactor(1, 1);
    ui->splitter1->setSizes({200, 680});

    IDeviceManager* devices = sys().DeviceManager();
    // Tree nodes and panel entries are appended in the same loop; Selected, NodeSelected and
    // actImportClick rely on index i naming the same device in both.
    for (int i = 0; i < devices->Count(); ++i) {
        IMainInfo* entry = devices->GetDeviceInfo(i);
        m_panels->Append({entry->GetKey(), entry->GetDisplay(), entry->GetValue(), entry->FileName()});
        new QTreeWidgetItem(ui->tv1, QStringList{entry->GetDisplay()});
    }
    connect(ui->tv1, &QTreeWidget::currentItemChanged, this, [this] { Guarded(&TfrmDeviceManage::NodeSelected, this); });
}

TfrmDeviceManage::~TfrmDeviceManage()
{
    // Releases the panels while the widgets hosting them still exist.
    m_panels.reset();
}

TManageData* TfrmDeviceManage::Selected() const
{
    QTreeWidgetItem* node = ui->tv1->currentItem();
    // All nodes are top-level, so the node's index is the panel position; no current node gives -1
    // and so nullptr.
    const int index = node ? ui->tv1->indexOfTopLevelItem(node) : -1;
    return index < 0 ? nullptr : &m_panels->At(index);
}

void TfrmDeviceManage::NodeSelected()
{
    QTreeWidgetItem* node = ui->tv1->currentItem();
    if (!node)
        return;
    const int index = ui->tv1->indexOfTopLevelItem(node);
    m_panels->Show(index);
    ui->grp1->setTitle(m_panels->At(index).display);
}

QString TfrmDeviceManage::ChooseFile(bool save, const QString& proposed)
{
    // A chooser set through SetFileChooser replaces the file dialog entirely.
    if (m_chooseFile)
        return m_chooseFile(save, proposed);
    QFileDialog dialog(this);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("设备 (*.xml)"));
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    // The overwrite question is the dialog service's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(proposed);
    // Cancelling, or accepting with no file, gives an empty string, which both callers treat as
    // "stop".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TfrmDeviceManage::actExportClick()
{
    const TManageData* data = Selected();
    if (!data)
        return;
    // The proposed export name is built from the node's display text and today's date.
    const QString target = ChooseFile(true, DeviceFiles::ExportName(data->display, QDate::currentDate()));
    if (target.isEmpty())
        return;
    // The overwrite question is asked here, once, and only for a file that already exists.
    if (QFileInfo::exists(target)
        && !sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("文件已存在,是否覆盖?")))
        return;
    DeviceFiles::Export(data->fileName, target);
}

void TfrmDeviceManage::actImportClick()
{
    TManageData* data = Selected();
    if (!data)
        return;
    const QString source = ChooseFile(false, data->display);
    if (source.isEmpty() || !sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("确定导入?")))
        return;
    // The import writes into the node's own definition file, passing the node's type value along.
    DeviceFiles::Import(source, data->fileName, data->value);
    // An editor still showing the old definition would write it back on saving.
    const int index = ui->tv1->indexOfTopLevelItem(ui->tv1->currentItem());
    m_panels->Reload(index);
}

IDevice* TfrmDeviceManage::SelectedDevice() const
{
    const TManageData* data = Selected();
    if (!data)
        return nullptr;
    IDeviceManager* devices = sys().DeviceManager();
    // The key is looked up again on each use; if no loaded device has it, the result is nullptr
    // and backup or restore does nothing.
    const int index = devices->IndexOf(data->key);
    return index < 0 ? nullptr : devices->GetDevice(index);
}

void TfrmDeviceManage::actBackupClick()
{
    IDevice* device = SelectedDevice();
    if (device && sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("确定备份计算机数据到设备?")))
        device->Backup();
}

void TfrmDeviceManage::actRestoreClick()
{
    IDevice* device = SelectedDevice();
    if (device && sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("确定还原设备数据到计算机?")))
        device->Restore();
}

void TfrmDeviceManage::actDErrorClick()
{
    const TManageData* data = Selected();
    if (!data)
        return;
    // The error definitions are those of the node's device type, edited modally against the system
    // database.
    TfrmDError errors(*sys().SysDB(), data->value, this);
    errors.exec();
}

void TfrmDeviceManage::act7Click()
{
    // Messages that the panels' Save passes to the callback are shown as errors.
    m_panels->Save([](const QString& message) { sys().Dialogs()->ShowError(message); });
}

void TfrmDeviceManage::act8Click()
{
    // The dialog closes also when an editor refused its check.
    act7Click();
    accept();
}
