/*
 * Resets a test's online state and maps each event to its field list.
 */
#include "plugins/testmethod/common/online/OnlineData.h"

namespace TestMethod {

void TOnlineData::Clear()
{
    InitFields.clear();
    TimeFields.clear();
    SingleFields.clear();
    GroupFields.clear();
    GroupList.clear();
    // These defaults match the in-class initializers, so a cleared object equals a new one.
    GroupListOpen = true;
    UploadType = 1;
    UploadExists = 0;
}

QStringList& TOnlineData::Fields(TEventType event)
{
    switch (event) {
    case etOnInit: return InitFields;
    case etOnTime: return TimeFields;
    case etOnSingle: return SingleFields;
    // etOnGroup, and any value outside the enum, falls through to GroupFields.
    case etOnGroup: break;
    }
    return GroupFields;
}

const QStringList& TOnlineData::Fields(TEventType event) const
{
    // The const overload reuses the non-const one, which only returns a reference and changes
    // nothing.
    return const_cast<TOnlineData*>(this)->Fields(event);
}

} // namespace TestMethod
