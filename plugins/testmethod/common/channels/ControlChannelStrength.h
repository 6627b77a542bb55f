#pragma once

#include "package/channels/ExportControlChannel.h"

namespace TestMethod {

// The test's control channel (key ECCSTRENGTH). Its value names the
// controller channel it stands for, dotted under its device ("VEK01.ECC00").
// It converts nothing: base device none, base channel itself, identity.
class TExportControlChannelStrength : public TExportControlChannel
{
public:
    // Keeps the source (borrowed); nullptr looks the control channel named by
    // the value up in the control-channel manager (none when it lacks it).
    void Bind(IExportControlChannel* source);
    void Unbind() { m_source = nullptr; }
    IExportControlChannel* Source() const { return m_source; }

private:
    IExportControlChannel* m_source = nullptr;
};

} // namespace TestMethod
