/*
 * Reports seconds since construction or since an allowed zeroing, from the context's millisecond
 * clock.
 */
#include "package/channels/ExportChannelTime.h"

TExportChannelTime::TExportChannelTime(IChannelContext* context)
    : TExportChannel(context)
{
    SetECType(kECTypePlain);
    m_startTick = Context().TickCount();
}

void TExportChannelTime::Zero()
{
    TExportChannel::Zero();
    if (IsCanZero())
        m_startTick = Context().TickCount();
}

void TExportChannelTime::GetCurrValue()
{
    if (IsNeedRefresh())
        m_currValue = (Context().TickCount() - m_startTick) * 0.001;
}
