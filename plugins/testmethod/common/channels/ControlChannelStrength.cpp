/*
 * Binds the test's control channel to a controller channel, given directly or found by name in the
 * system's manager.
 */
#include "plugins/testmethod/common/channels/ControlChannelStrength.h"

#include "package/registry/Sys.h"

namespace TestMethod {

void TExportControlChannelStrength::Bind(IExportControlChannel* source)
{
    if (source) {
        m_source = source;
        return;
    }
    IControlChannelManager* manager = sys().ControlChannelManager();
    const int index = manager->IndexOf(GetValue());
    // A negative index means the manager lacks that name, and the source stays unbound.
    m_source = index < 0 ? nullptr : manager->GetItem(index);
}

} // namespace TestMethod
