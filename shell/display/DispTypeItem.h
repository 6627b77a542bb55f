#pragma once

#include "package/model/KeyDisplayValue.h"
#include "package/registry/Registration.h"

#include <memory>

class IExportChannel;
class TExportChannel;

// One channel the value frames may show while a test is loaded: a mirror of
// a registered channel, or a speed (kind 2) or formula (kind 9) channel that
// the test definition configures. The value is the source channel's key
// (speed) or the formula. Stored with "visible", "iscanzero", "ectype",
// "unittype" beside the key/display/value attributes.
class TDispTypeItem : public TParam
{
public:
    TDispTypeItem();
    ~TDispTypeItem() override;

    // Copies the channel's key, texts and value, sets visible, takes its unit
    // type and zeroing flag, and its kind unless this item has a non-zero kind.
    void AssignChannel(IExportChannel* channel);
    // The channel behind the type: made once (speed, formula) or the one
    // registered under its key by someone else; nullptr when there is none.
    // A type registered by the display manager itself never asks the
    // channel manager for its own key.
    IExportChannel* GetChannel();

    bool LoadFrom(pugi::xml_node element) override;
    bool SaveTo(pugi::xml_node element) override;

    bool Mirror = false;
    bool Visible = true;
    bool IsCanZero = false;
    int Kind = 0;
    QString UnitType;
    // The display manager's registration of this key, undone with the item.
    TRegistration Registration;

private:
    IExportChannel* m_channel = nullptr; // borrowed, or m_own
    std::unique_ptr<TExportChannel> m_own;
};
