#pragma once

class IUI;

// What the calibration run asks of its procedure panel while one is open:
// lock the inputs during a run, the capture and load hot keys from the entry
// until the run ends, and the calibration-table correction after a record.
// The run asks for the panel (TVekForms::Procedure) and frees one still open
// when it goes; the panel withdraws (TVekTestWindows::PanelGone) before it goes.
class IVekTestView
{
public:
    virtual ~IVekTestView() = default;
    // The panel as its host places it.
    virtual IUI* Panel() = 0;
    // locked: a run is in progress (grids, start and reset are locked).
    virtual void EnableEditing(bool locked) = 0;
    virtual void RegisterHotKeys() = 0;
    virtual void UnregisterHotKeys() = 0;
    // The measured columns changed (cleared or a point captured).
    virtual void PointsChanged() = 0;
    // The procedure's group number was settled anew.
    virtual void GroupNumberChanged() = 0;
    // Opens the calibration-table correction over the captured points.
    virtual void CorrectCaliTable() = 0;
};
