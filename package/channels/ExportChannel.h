#pragma once

#include "package/channels/ChannelContext.h"
#include "package/model/KeyDisplayValue.h"
#include "package/registry/SysException.h"

// Channel settings that are refused (a ring size outside the ring).
QUENDA_DECLARE_EXCEPTION(EChannelError, Exception)

// Kinds of channel (ECType, attribute "ectype").
inline constexpr int kECTypePlain = 0;      // time or plain
inline constexpr int kECTypeDevice = 1;     // device channel; answers IExportChannelDev
inline constexpr int kECTypeSpeed = 2;      // speed
inline constexpr int kECTypeExpression = 9; // formula

// A named value that the system measures or derives, read by key. Its value
// is recomputed at most once per sample index (one timer tick), so every
// reader within a tick sees the same value; the maximum keeps the largest
// value read since the last zeroing. Descendants compute in GetCurrValue,
// which begins with IsNeedRefresh.
//
// Element attributes beside those of the key/display/value object:
// "ectype" (integer), "unittype" (text), "iscanzero" (Boolean text).
class QUENDA_EXPORT TExportChannel : public TKeyDisplayValue, public virtual IExportChannel
{
public:
    // The context is borrowed; nullptr takes the system's.
    explicit TExportChannel(IChannelContext* context = nullptr);
    ~TExportChannel() override;

    // IExportChannel
    IKeyDisplayValue* KDV() override { return this; }
    void Zero() override;
    void ZeroMax() override;
    bool IsCanZero() const override { return m_isCanZero; }
    double CurrValue() override;
    double MaxValue() override { return m_maxValue; }
    QString UnitType() const override { return m_unitType; }
    int ECType() const override { return m_ecType; }

    void SetECType(int type) { m_ecType = type; }
    void SetIsCanZero(bool canZero) { m_isCanZero = canZero; }
    void SetUnitType(const QString& unitType) { m_unitType = unitType; }

    // The key/display/value attributes, then "ectype", "unittype",
    // "iscanzero" where the element has them. A malformed "ectype" raises
    // EConvertError and leaves the channel untouched.
    bool LoadFrom(pugi::xml_node element) override;
    // The key/display/value attributes, then "ectype", "unittype",
    // "iscanzero" only where the element has that attribute already.
    bool SaveTo(pugi::xml_node element) override;

    void SetContext(IChannelContext* context) { m_context = context; }
    IChannelContext& Context() const { return m_context ? *m_context : SystemChannelContext(); }

protected:
    // Recomputes the current value; the base keeps it.
    virtual void GetCurrValue();
    // True exactly when the sample index moved since the last call that answered True.
    bool IsNeedRefresh();

    double m_currValue = 0; // value of the current sample
    double m_maxValue = 0;  // largest value since the last zeroing

private:
    IChannelContext* m_context = nullptr;
    int m_lastSampleIndex = 0;
    int m_ecType = kECTypePlain;
    QString m_unitType;
    bool m_isCanZero = false;
};
