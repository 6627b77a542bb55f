#pragma once

#include "shell/admin/ManagePanels.h"
#include "package/ui/BaseForm.h"

#include <functional>
#include <memory>

class IDevice;

namespace Ui {
class TfrmDeviceManage;
}

// The device-management dialog: the devices of the device manager, each
// device's definition editor from its device type, saving the editors,
// export and import of a definition file, backup and restore through the
// device, and the error definitions of its type.
class TfrmDeviceManage : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmDeviceManage(QWidget* parent = nullptr);
    ~TfrmDeviceManage() override;

    // Asks for a file: save true for the export, false for the import;
    // proposed: the name offered. Empty when cancelled. Tests replace it.
    using TFileChooser = std::function<QString(bool save, const QString& proposed)>;
    void SetFileChooser(TFileChooser chooser) { m_chooseFile = std::move(chooser); }
    TManagePanels& Panels() const { return *m_panels; }

private:
    void NodeSelected();
    void actExportClick();
    void actImportClick();
    void actBackupClick();
    void actRestoreClick();
    void actDErrorClick();
    void act7Click();
    void act8Click();
    // The selected node's data; nullptr without a selection.
    TManageData* Selected() const;
    // The loaded device of the selected node; nullptr without a selection or device.
    IDevice* SelectedDevice() const;
    QString ChooseFile(bool save, const QString& proposed);

    std::unique_ptr<Ui::TfrmDeviceManage> ui;
    std::unique_ptr<TManagePanels> m_panels;
    TFileChooser m_chooseFile;
};
