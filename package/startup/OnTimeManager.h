#pragma once

#include "package/registry/IntfObj.h"
#include "package/registry/Registration.h"
#include "package/intf/ManagerIntf.h"

#include <vector>

// The listeners of the main window's timer, called in the order of appending.
// Listeners are not owned; each removes itself before it goes.
class QUENDA_EXPORT TOnTimeManager : public TIntfObj, public virtual IOnTimeManager, public TLifeToken
{
public:
    using OwnIntfs = TIntfList<IOnTimeManager>;
    TOnTimeManager();
    ~TOnTimeManager() override;

    // Adds at the end, duplicates allowed; returns the position.
    int Append(IOnTime* listener) override;
    // Removes the first occurrence; nothing when absent.
    void Remove(IOnTime* listener) override;
    // Calls the listeners present when the pass starts, first to last. A
    // listener removed during the pass is not called; one appended during it
    // waits for the next pass. A listener's exception ends the pass and
    // reaches the caller. A pass started while a listener is still inside
    // its OnTime (a modal dialog it opened lets the timer tick) calls the
    // others and skips that one, which never runs inside itself.
    void OnTime(QObject* sender) override;
    int Count() const;

private:
    void Compact();

    std::vector<IOnTime*> m_listeners; // nullptr: removed during a pass
    int m_passes = 0;                  // passes running (a listener may start one)
    std::vector<IOnTime*> m_running;   // listeners inside their OnTime, outermost first
};

// Appends the timer listener and hands back the handle that removes it; a
// handle that outlives a TOnTimeManager does nothing.
[[nodiscard]] QUENDA_EXPORT TRegistration AppendOnTime(IOnTimeManager* manager, IOnTime* listener);
