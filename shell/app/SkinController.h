#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

// The skins of the main program: the Fusion style with one palette per skin
// name. Skin names are compared without regard to letter case; a name
// without a palette of its own is kept (and saved) but shows the default skin.
class TSkinController
{
public:
    static const QString kDefaultSkin; // "Office2010Blue"

    TSkinController();

    const QString& SkinName() const { return m_skinName; }
    // Remembers the name and, while skins are in use, applies its palette to the application.
    void SetSkinName(const QString& name);
    // False stops using skins: the application keeps the palette it had before.
    void SetUseSkins(bool use);
    bool UseSkins() const { return m_useSkins; }

    // The palette shown for a skin name.
    static QPalette Palette(const QString& name);
    // The names that have a palette of their own, in the order of the skin menu.
    static QStringList KnownSkins();

private:
    void Apply() const;

    QString m_skinName;
    bool m_useSkins = true;
    QPalette m_original;
};
