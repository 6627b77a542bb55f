/*
 * Registers the clock channel under the key APP.TIME with the channel manager, this object
 * answering its queries.
 */
#include "tests/support/AppTime.h"

#include "package/registry/Sys.h"
#include "package/startup/QueryManagers.h"

AppTime::AppTime()
{
    channel.SetKey(QStringLiteral("APP.TIME"));
    reg = RegQuery(sys().ChannelManager(), channel.GetKey(), static_cast<IExportChannelQuery*>(this));
}
