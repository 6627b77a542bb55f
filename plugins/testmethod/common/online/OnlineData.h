#pragma once

#include "package/intf/OnLineIntf.h"

#include <QStringList>

namespace TestMethod {

// A test's online state, rebuilt from its online module at each activation:
// the fields the module wants per occasion (upload field keys, in the
// module's order), the group numbers it offers, and the upload options of
// the definition's ONLINE element. A plug-in whose module offers more per
// group number keeps that in a class derived from this one (Clear resets it).
class TOnlineData
{
public:
    virtual ~TOnlineData() = default;

    // Empties the five lists and restores the defaults.
    virtual void Clear();

    // The field list of an occasion.
    QStringList& Fields(TEventType event);
    const QStringList& Fields(TEventType event) const;

    // Uploaded automatically when the group is complete ("uploadtype" 1).
    bool AutoUpload() const { return UploadType == 1; }
    // Records that exist at the receiver are overwritten ("uploadexists" 1).
    bool Overwrite() const { return UploadExists == 1; }

    QStringList InitFields;   // etOnInit
    QStringList TimeFields;   // etOnTime
    QStringList SingleFields; // etOnSingle
    QStringList GroupFields;  // etOnGroup
    QStringList GroupList;    // the group numbers the module offers
    bool GroupListOpen = true; // false: only listed group numbers may be entered
    int UploadType = 1;
    int UploadExists = 0;
};

} // namespace TestMethod
