#pragma once

#include "shell/admin/ManagePanels.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmTestManage;
}

// The test-management dialog: the tests of the test manager, each test's
// settings panel from its test type, new tests from a template, renaming
// and deleting tests with their files. Changed() tells the main window to
// rebuild its test menus after the dialog closed.
class TfrmTestManage : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTestManage(QWidget* parent = nullptr);
    ~TfrmTestManage() override;

    bool Changed() const { return m_changed; }
    TManagePanels& Panels() const { return *m_panels; }

private:
    void NodeSelected();
    void act4Click();
    void act5Click();
    void act6Click();
    void act7Click();
    void act8Click();
    int SelectedIndex() const;

    std::unique_ptr<Ui::TfrmTestManage> ui;
    std::unique_ptr<TManagePanels> m_panels;
    QString m_folder;
    bool m_changed = false;
};
