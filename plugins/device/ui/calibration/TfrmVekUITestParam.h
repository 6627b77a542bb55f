#pragma once

#include "plugins/device/calibration/VekTestView.h"
#include "package/intf/BaseIntf.h"
#include "package/registry/Registration.h"
#include "package/ui/BaseForm.h"

#include <array>
#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QShortcut;
class QTableWidget;
class QToolButton;
class TVekTest;

namespace Ui {
class TfrmVekUITestParam;
}

// The procedure panel of a calibration run, placed in the test screen: the
// run parameters of the channel (group number, load mode, entry force, fast
// and slow speed, slow-down advance), the check points with their measured
// values, codes and errors, and the commands of a calibration. What it shows
// lives in the run's TVekProcedure; the panel edits it and calls the run.
//
// The capture, fast and slow hot keys (Space, Up, Down) are shortcuts of this
// application only, made at the entry of a run and removed at its end; they
// act whichever of the program's windows is active, never for a key pressed
// in another program.
class TfrmVekUITestParam : public TfrmBaseForm, public virtual IUI, public IVekTestView
{
    Q_OBJECT
public:
    // run: the owner; the panel tells it when it goes.
    explicit TfrmVekUITestParam(TVekTest& run, QWidget* parent = nullptr);
    ~TfrmVekUITestParam() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override { return false; }
    bool SaveData() override { return false; }
    bool CheckData() override { return CheckTestParams(); }
    bool IsDisplay() override { return true; }
    void CloseUI() override;

    // ---- IVekTestView
    IUI* Panel() override { return this; }
    void EnableEditing(bool locked) override;
    void RegisterHotKeys() override;
    void UnregisterHotKeys() override;
    void PointsChanged() override;
    void CorrectCaliTable() override;
    void GroupNumberChanged() override;

    // Validates the procedure (a cell edit in progress is ended first).
    bool CheckTestParams();
    QString GetGroupNumber();
    void SetGroupNumber(const QString& text);
    bool HotKeysRegistered() const { return m_hotKeys[0] != nullptr; }

    QTableWidget* ParamGrid() const;
    QTableWidget* PointGrid() const;
    // The row of the parameter grid with the key; -1 when none has it.
    int ParamRow(const QString& key) const;

    // The commands, as the buttons, the menu and the hot keys run them.
    void actKSExecute();
    void actMSExecute();
    void actENTERExecute();
    void actRunExecute();
    void actStopExecute();
    void actResetExecute();
    void actAddExecute();
    void actDeleteExecute();
    void actClearSpaceExecute();
    void actCalcExecute();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildView();
    void BuildParamRows();
    void AddParamRow(const QString& key, const QString& name, const QString& value);
    QWidget* MakeEditor(const QString& key, const QString& value);
    void ConnectCommands();
    void TestStateChanged(QObject* sender);
    void PointEdited(int row, int column);
    void ManualStep(bool fast);
    void ShowPointsMenu(QTableWidget* grid, const QPoint& at);

    std::unique_ptr<Ui::TfrmVekUITestParam> ui;
    TVekTest* m_run;  // the owner; nullptr once it let go of the panel
    TRegistration m_stateHandler;
    QMenu* m_pm1 = nullptr;
    QComboBox* m_mode = nullptr;
    std::array<QShortcut*, 3> m_hotKeys{};  // Space, Up, Down; owned by the panel while registered
    bool m_filling = false;                  // the grids are being filled, not edited
    bool m_locked = false;
};
