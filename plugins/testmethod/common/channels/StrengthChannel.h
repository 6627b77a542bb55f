#pragma once

#include "package/channels/ExportChannel.h"

namespace TestMethod {

// The test's stress channel (key ECSTRENGTH): the force of its source channel
// divided by the specimen area, MPa. Its value names the source, a device
// force channel dotted under its device ("VEK01.EC00"). Kind 1 (a device
// channel): it answers for the source's device and channel number.
class TExportChannelStrength : public TExportChannel, public virtual IExportChannelDev
{
public:
    // The context is borrowed; nullptr takes the system's.
    explicit TExportChannelStrength(IChannelContext* context = nullptr);
    ~TExportChannelStrength() override;

    // Keeps the source (borrowed: its publisher outlives the binding, or the
    // test drops it first with Unbind); nullptr looks the channel named by
    // the value up. Remembers whether the source may be zeroed.
    void Bind(IExportChannel* source);
    void Unbind();
    IExportChannel* Source() const { return m_source; }

    // The base zeroing; then, when the source may be zeroed, value and
    // maximum to 0 and the source zeroed as well.
    void Zero() override;

    // The source's device and channel number when the source is a device
    // channel; nullptr and -1 otherwise.
    IDevice* GetDevice() override;
    int GetChannelIndex() const override;

    // The specimen area, mm²; 0 until set (the value then reads 0).
    float Area = 0;

protected:
    // Area not 0: source's value / Area, the source bound by key when it is
    // not yet; area 0: 0.
    void GetCurrValue() override;

private:
    IExportChannelDev* SourceDevice() const;

    IExportChannel* m_source = nullptr;
};

} // namespace TestMethod
