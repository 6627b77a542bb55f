#pragma once

#include "package/intf/Intf.h"

#include <QtGlobal>

// A device channel whose frames come over a link that counts the breaks in
// its run of real-time frames: a gap in the controller's own time, the link
// reopened, the upload switched. A reader that took a frame at one count and
// finds another count with a newer frame knows that frames are missing in
// between: what the channel did there (a peak, a break) is unknown.
class QUENDA_EXPORT IExportChannelGaps : public virtual IInterface
{
public:
    static constexpr const char* IID = "{6C1B0E57-3A2F-4D7B-9E41-2B8F5A7C9D13}";
    // The count up to the frame behind the value of the current sample index.
    virtual quint64 FrameGaps() = 0;
};
