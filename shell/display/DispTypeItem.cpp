/*
 * Holds one display type's settings and hands out the channel behind it. AssignChannel copies a
 * registered channel's fields into the item. LoadFrom and SaveTo carry the extra attributes on top
 * of the base parameter's. GetChannel resolves the channel on first use and caches it in
 * m_channel, and owns it in m_own when it builds a speed or formula channel itself.
 */
#include "shell/display/DispTypeItem.h"

#include "package/channels/ExportChannelExp.h"
#include "package/channels/ExportChannelSpeed.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"

TDispTypeItem::TDispTypeItem() = default;

TDispTypeItem::~TDispTypeItem()
{
    // Releasing here ends the display manager's registration of this key before the owned channel
    // is destroyed with the members.
    Registration.Release();
}

void TDispTypeItem::AssignChannel(IExportChannel* channel)
{
    if (!channel)
        return;
    AssignKDV(channel->KDV());
    Visible = true;
    UnitType = channel->UnitType();
    IsCanZero = channel->IsCanZero();
    // A kind read from the definition wins; only a zero kind takes the channel's kind.
    if (Kind == 0)
        Kind = channel->ECType();
}

IExportChannel* TDispTypeItem::GetChannel()
{
    if (m_channel)
        return m_channel;
    // A speed channel is loaded from the value, its source key, together with APP.TIME.
    if (Kind == kECTypeSpeed) {
        auto speed = std::make_unique<TExportChannelSpeed>();
        speed->SetKey(GetKey());
        speed->SetDisplay(GetDisplay());
        speed->SetIsCanZero(IsCanZero);
        speed->SetUnitType(UnitType);
        speed->LoadSrcChannel(GetValue(), QStringLiteral("APP.TIME"));
        m_own = std::move(speed);
    } else if (Kind == kECTypeExpression) {
        auto formula = std::make_unique<TExportChannelExp>();
        formula->SetKey(GetKey());
        formula->SetDisplay(GetDisplay());
        formula->SetIsCanZero(IsCanZero);
        formula->SetUnitType(UnitType);
        formula->SetECType(kECTypeExpression);
        formula->LoadSrcChannel(GetValue());
        m_own = std::move(formula);
    } else if (!Registration.Active()) {
        IChannelManager* channels = sys().ChannelManager();
        const int index = channels->IndexOf(GetKey());
        // Only a found channel is cached; an index below zero returns nullptr without caching, so
        // a later call looks it up again.
        return index >= 0 ? (m_channel = channels->GetItem(index)) : nullptr;
    } else {
        return nullptr;
    }
    m_channel = m_own.get();
    return m_channel;
}

bool TDispTypeItem::LoadFrom(pugi::xml_node element)
{
    if (!TParam::LoadFrom(element))
        return false;
    // Each attribute is read only when present; an absent one keeps the field's current value.
    if (const pugi::xml_attribute a = element.attribute("visible"))
        Visible = XmlBoolean(XmlText(a.value()));
    if (const pugi::xml_attribute a = element.attribute("iscanzero"))
        IsCanZero = XmlBoolean(XmlText(a.value()));
    if (const pugi::xml_attribute a = element.attribute("ectype"))
        Kind = StrToInt(XmlText(a.value()));
    if (const pugi::xml_attribute a = element.attribute("unittype"))
        UnitType = XmlText(a.value());
    return true;
}

bool TDispTypeItem::SaveTo(pugi::xml_node element)
{
    if (!TParam::SaveTo(element))
        return false;
    SetXmlAttribute(element, "visible", Visible ? QStringLiteral("1") : QStringLiteral("0"));
    SetXmlAttribute(element, "iscanzero", IsCanZero ? QStringLiteral("1") : QStringLiteral("0"));
    SetXmlAttribute(element, "ectype", QString::number(Kind));
    SetXmlAttribute(element, "unittype", UnitType);
    return true;
}
