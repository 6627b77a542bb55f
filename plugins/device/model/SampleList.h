#pragma once

#include "package/model/ParamList.h"
#include "plugins/device/model/SampleParam.h"

class IVekDeviceContext;

// The controller channels of a device, element SAMPLELIST of its
// definition: key = prefix of the channel keys ("SP"), value = number of
// channels. Channel i has the key prefix + i as two digits ("SP00") and is
// read from the child element with that key when there is one.
class TSampleList : public TParamList, public virtual IUIList
{
public:
    // device: handed to every channel (borrowed; may be nullptr).
    explicit TSampleList(IVekDeviceContext* device = nullptr);

    // The most channels a list makes: keys of two digits.
    static constexpr int kMaxChannels = 100;

    // Reads the list's attributes and makes its channels anew. False on any
    // error (a count that is not a whole number 0 .. 100, a channel whose
    // calibration table or unit cannot be read); the channels made before it
    // stay, and LastError() says why.
    bool LoadFrom(pugi::xml_node element) override;
    // Writes the list's attributes and every channel into its element (made
    // with tag "SAMPLEPARAM" when missing). False on any error.
    bool SaveTo(pugi::xml_node element) override;
    QString LastError() const { return m_lastError; }

    // IUIList
    int Count() const override { return TParamList::Count(); }
    int IndexOf(const QString& key) const override { return TParamList::IndexOf(key); }
    IKeyDisplayValue* GetItem(int index) override { return GetParam(index); }
    // The channel's editor (none yet).
    IUI* GetUI(int index) override { return Channel(index)->GetUI(); }

    // The channel at the position; raises EListError outside the list.
    TSampleParam* Channel(int index) const;
    // The channel with the key; nullptr when absent.
    TSampleParam* Channel(const QString& key) const;

private:
    IVekDeviceContext* m_device = nullptr;
    QString m_lastError;
};
