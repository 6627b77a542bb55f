#pragma once

#include "package/intf/Intf.h"

#include <QString>
#include <QtGlobal>

// The wait window of the main program, with a title and a step count.
class QUENDA_EXPORT IWaitForm : public virtual IInterface
{
public:
    static constexpr const char* IID = "{B5D75EE6-AA74-461F-817F-2944C4D7A2AE}";
    // Shows a progress window; returns its handle.
    virtual quint32 ShowWait(const QString& caption, int steps) = 0;
    virtual void SetWaitText(quint32 handle, const QString& text) = 0;
    // Sets the text and advances the window by one step.
    virtual void StepWait(quint32 handle, const QString& text) = 0;
    virtual void CloseWait(quint32 handle) = 0;
};
