#pragma once

#include "package/intf/WaitFormIntf.h"

#include <QString>

#include <map>
#include <memory>

class QWidget;
class TfrmProgress;

// The wait-window list of the main window: every progress window shown
// through IWaitForm under its id, until CloseWait or the list goes. Ids are
// never reused while the list lives, so a stale id reaches nothing.
// Its callers go on with a long sequence without returning to the event
// loop: ShowWait returns once the window is on the screen, and the calls
// that change it put the change there at once. Showing a window processes
// the window system's events and posted calls, never a timer (no tick) nor
// the operator's input (TfrmProgress::ShowPainted).
class TWaitForms : public virtual IWaitForm
{
public:
    // centreOn: the main window the progress windows are centred on (borrowed).
    explicit TWaitForms(QWidget* centreOn);
    ~TWaitForms() override;

    quint32 ShowWait(const QString& caption, int steps) override;
    // An id that is not in the list does nothing; failures are swallowed.
    void SetWaitText(quint32 id, const QString& text) override;
    void StepWait(quint32 id, const QString& text) override;
    void CloseWait(quint32 id) override;

    // Frees every window still open.
    void Clear();
    int Count() const { return int(m_forms.size()); }
    TfrmProgress* Form(quint32 id) const;

private:
    QWidget* m_centreOn;
    quint32 m_lastId = 0;
    std::map<quint32, std::unique_ptr<TfrmProgress>> m_forms;
};
