#pragma once

#include "package/intf/BaseIntf.h"

#include <pugixml.hpp>

// The base of nearly every named object: key, Chinese display text, English
// text, value and an optional parent whose key prefixes the own one
// ("APP" + "TIME" reads "APP.TIME"). Reads itself from and writes itself to
// an XML element through the attributes "key", "chs", "eng" and "value".
// Owned by whoever made it; interface pointers to it never own it.
class QUENDA_EXPORT TKeyDisplayValue : public virtual IKeyDisplayValue
{
public:
    TKeyDisplayValue();
    explicit TKeyDisplayValue(const QString& key, const QString& display = {}, const QString& value = {});
    ~TKeyDisplayValue() override;

    TKeyDisplayValue(const TKeyDisplayValue&) = delete;
    TKeyDisplayValue& operator=(const TKeyDisplayValue&) = delete;

    QString GetKey() const override;
    QString GetDisplay() const override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
    // Key from the source's GetKey (with its prefix), display and value; English text and parent stay.
    void AssignKDV(const IKeyDisplayValue* source) override;
    // Everything: own key (without prefix), display, English text, value and parent.
    void AssignKDV(const TKeyDisplayValue* source);

    void SetKey(const QString& key);
    void SetDisplay(const QString& display);
    // The English text, the attribute "eng"; editors that re-create an object
    // carry it over so that saving never drops it.
    const QString& GetEnglish() const { return m_eng; }
    void SetEnglish(const QString& english);
    // The key as stored, without the parent's prefix.
    const QString& StoredKey() const { return m_key; }

    // Sets the parent (borrowed; it must outlive this object or be reset).
    void ToDup(IKeyDisplayValue* parent);
    // The parent as set (borrowed); nullptr when none.
    IKeyDisplayValue* Parent() const { return m_parent; }

    // Empties value, display, English text and parent, and the key when clearKey.
    virtual void ClearKDV(bool clearKey);
    // Takes the four attributes the element has; false when no element is given.
    virtual bool LoadFrom(pugi::xml_node element);
    // Writes "key" always and the other three when present or not empty; false without element.
    virtual bool SaveTo(pugi::xml_node element);

protected:
    QString m_key;
    QString m_display;
    QString m_eng;
    QString m_value;
    IKeyDisplayValue* m_parent = nullptr;
};

// A key/display/value object with an attached data pointer (never owned).
class QUENDA_EXPORT TParam : public TKeyDisplayValue, public virtual IParam
{
public:
    using TKeyDisplayValue::TKeyDisplayValue;
    void* GetData() const override { return m_data; }
    void SetData(void* data) override { m_data = data; }

private:
    void* m_data = nullptr;
};
