/*
 * Hands out the calibration run's windows from the factories in TVekForms and keeps track of them
 * so FreeAll can delete whatever is still open. Run-parameter panels and charts are held as
 * QPointers, so any already closed turn null and are skipped. The single procedure panel is held
 * as a raw pointer that PanelGone clears before the panel goes.
 */
#include "plugins/device/calibration/VekTestWindows.h"

#include "plugins/device/calibration/VekTestView.h"
#include "package/registry/Sys.h"

#include <utility>

namespace {

// Keeps a window handed out, to be freed with the run while it is open. The
// windows are QObjects: the pointer clears itself when one closes first.
IUI* Keep(std::vector<QPointer<QObject>>& forms, IUI* form)
{
    // A form that is not a QObject is not tracked, so FreeAll never deletes it.
    if (auto* object = dynamic_cast<QObject*>(form))
        forms.emplace_back(object);
    return form;
}

} // namespace

TVekTestWindows::TVekTestWindows(TVekTest& test, TVekForms forms)
    : m_test(test)
    , m_forms(std::move(forms))
{
}

IUI* TVekTestWindows::OpenProcedure()
{
    if (m_view) {
        sys().Dialogs()->ShowInfo(QString::fromUtf8("只能创建1个VekUITestParam"));
        return nullptr;
    }
    if (!m_forms.Procedure)
        return nullptr;
    m_view = m_forms.Procedure(m_test);
    // Returns nullptr when the factory made no panel; m_view then stays null, so a later call may
    // try again.
    return m_view ? m_view->Panel() : nullptr;
}

IUI* TVekTestWindows::OpenParamList()
{
    return m_forms.TestParamList ? Keep(m_paramLists, m_forms.TestParamList(m_test)) : nullptr;
}

IUI* TVekTestWindows::OpenChart()
{
    return m_forms.Chart ? Keep(m_chartForms, m_forms.Chart(m_test)) : nullptr;
}

void TVekTestWindows::ShowPrintQuery()
{
    if (m_forms.PrintQuery)
        m_forms.PrintQuery(m_test);
}

void TVekTestWindows::PanelGone(IVekTestView* panel)
{
    if (panel == m_view)
        m_view = nullptr;
}

void TVekTestWindows::FreeAll()
{
    for (auto* forms : {&m_paramLists, &m_chartForms}) {
        // Each list is emptied before anything is deleted, so a second FreeAll finds nothing left
        // to free. Closed windows hold null, and deleting null does nothing.
        const auto open = std::move(*forms);
        forms->clear();
        for (const QPointer<QObject>& form : open)
            delete form.data();
    }
    // m_view is cleared before the delete, so the PanelGone the panel sends as it goes finds no
    // match.
    delete std::exchange(m_view, nullptr);
}
