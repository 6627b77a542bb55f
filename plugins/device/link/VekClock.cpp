/*
 * Wraps the system object's millisecond clock as the link's IVekClock and shares one instance.
 */
#include "plugins/device/link/VekClock.h"

#include "package/registry/Sys.h"

quint32 TSystemClock::Now()
{
    return static_cast<quint32>(static_cast<quint64>(sys().Clock().Milliseconds()));
}

void TSystemClock::Sleep(quint32 ms)
{
    sys().Clock().Sleep(ms);
}

IVekClock& SystemClock()
{
    static TSystemClock clock;
    return clock;
}
