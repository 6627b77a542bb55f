#pragma once

#include "package/channels/ExportChannel.h"

// The elapsed time since the channel was made or last zeroed, s. Kind 0;
// not zeroable unless its "iscanzero" says so.
class QUENDA_EXPORT TExportChannelTime : public TExportChannel
{
public:
    explicit TExportChannelTime(IChannelContext* context = nullptr);

    // The common zeroing; when allowed, the time starts again from now.
    void Zero() override;

protected:
    void GetCurrValue() override;

private:
    double m_startTick = 0; // ms of the context's clock
};
