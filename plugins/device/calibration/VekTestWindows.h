#pragma once

#include "plugins/device/model/VekForms.h"

#include <QObject>
#include <QPointer>

#include <vector>

class IUI;
class IVekTestView;
class TVekTest;

// The windows a calibration run hands out, made by the forms it was given
// (none without them): its one procedure panel, which frees itself on
// closing and withdraws first (PanelGone); run-parameter panels and charts,
// which the host closes; the report query window, shown modally. Whatever
// is still open when the run closes is freed with it (FreeAll). Owned by the
// calibration run.
class TVekTestWindows
{
public:
    TVekTestWindows(TVekTest& test, TVekForms forms);

    // A new procedure panel while none is open; else the information
    // "只能创建1个VekUITestParam" and nullptr (the open one belongs to the
    // window hosting it, which closes it).
    IUI* OpenProcedure();
    // A new run-parameter panel.
    IUI* OpenParamList();
    // A new chart of the run's samples.
    IUI* OpenChart();
    // The report query window over the channel's records, until it closes.
    void ShowPrintQuery();
    // Called by the procedure panel as it goes.
    void PanelGone(IVekTestView* panel);
    // The procedure panel while one is open.
    IVekTestView* View() const { return m_view; }
    // Frees the panels and charts still open.
    void FreeAll();

private:
    TVekTest& m_test;
    TVekForms m_forms;
    IVekTestView* m_view = nullptr;
    std::vector<QPointer<QObject>> m_paramLists;  // run-parameter panels handed out
    std::vector<QPointer<QObject>> m_chartForms;  // charts handed out
};
