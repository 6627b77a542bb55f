/*
 * Turns a skin name into an application palette from a fixed table of colour sets, and applies
 * that palette together with the Fusion style. Names are matched without regard to letter case,
 * and an unknown name falls back to kDefaultSkin. The palette in place when the controller is
 * built is kept and restored when skins are turned off, so the controller has to be built before
 * any skin changes the application palette.
 */
#include "shell/app/SkinController.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <array>

namespace {

// The colours a palette is made of.
struct TSkinColours
{
    // Matched without letter case by Find, and listed in table order by KnownSkins.
    const char* name;
    QRgb window;     // window and button face
    QRgb base;       // edit fields and lists
    QRgb text;       // window text and button text
    QRgb highlight;  // selection and focus
    QRgb light;      // bevels
    QRgb dark;       // shadows
};

constexpr std::array<TSkinColours, 17> kSkins{{
    {"Office2007Black", 0xd3d6db, 0xffffff, 0x1a1a1a, 0x4e5f78, 0xf2f3f5, 0x5d6470},
    {"Office2007Blue", 0xcfddee, 0xffffff, 0x15428b, 0x5b8fd0, 0xeef4fb, 0x6a8ab3},
    {"Office2007Green", 0xd4e3c8, 0xffffff, 0x1f3d10, 0x5f9548, 0xf1f7ec, 0x6f8a5c},
    {"Office2007Pink", 0xf2d8e4, 0xffffff, 0x5a1a3a, 0xc85a8d, 0xfcf1f6, 0xa77890},
    {"Office2007Silver", 0xe3e6ea, 0xffffff, 0x2c2c2c, 0x7d8fa8, 0xf8f9fa, 0x8d939b},
    {"Office2010Black", 0x8f9194, 0xf4f4f4, 0x101010, 0x3f4f69, 0xc9cacc, 0x3b3c3e},
    {"Office2010Blue", 0xdfe9f5, 0xffffff, 0x1e395b, 0x3d6fb5, 0xf6f9fd, 0x7a96bb},
    {"Office2010Silver", 0xe9ecef, 0xffffff, 0x3b3b3b, 0x6f7f98, 0xfbfcfc, 0x9aa1a9},
    {"Office2013DarkGray", 0xc6c6c6, 0xf5f5f5, 0x262626, 0x2a8dd4, 0xe2e2e2, 0x7a7a7a},
    {"Office2013LightGray", 0xf0f0f0, 0xffffff, 0x444444, 0x2a8dd4, 0xfafafa, 0xa6a6a6},
    {"Office2013White", 0xffffff, 0xffffff, 0x444444, 0x2a8dd4, 0xffffff, 0xc6c6c6},
    {"TheAsphaltWorld", 0xc4c8cc, 0xf1f2f3, 0x1e1e1e, 0x4a74a8, 0xe3e5e7, 0x6c7177},
    {"DefaultPainters", 0xefefef, 0xffffff, 0x000000, 0x3072b3, 0xffffff, 0x9f9f9f},
    {"Valentine", 0xf6dde2, 0xfffafb, 0x5e1426, 0xd1435b, 0xfdf1f3, 0xb07a85},
    {"VS2010", 0xcfd6e5, 0xffffff, 0x1e2a3d, 0x3399ff, 0xe9edf4, 0x6f7e99},
    {"Whiteprint", 0xfafafa, 0xffffff, 0x333333, 0x5a5a5a, 0xffffff, 0xb0b0b0},
    {"Xmas2008Blue", 0xd0dcea, 0xffffff, 0x17365d, 0x4b79b3, 0xeff4fa, 0x7189a8},
}};

const TSkinColours* Find(const QString& name)
{
    for (const TSkinColours& skin : kSkins) {
        if (name.compare(QLatin1String(skin.name), Qt::CaseInsensitive) == 0)
            return &skin;
    }
    return nullptr;
}

// Only six colours are stored and the other roles are derived from them: AlternateBase is the
// window colour lighter(106), Midlight lighter(110), Mid darker(130), and Shadow is the dark
// colour darker(150).
QPalette Make(const TSkinColours& c)
{
    QPalette p;
    const QColor window(c.window), base(c.base), text(c.text), highlight(c.highlight);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window.lighter(106));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(c.dark));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(c.light));
    p.setColor(QPalette::Midlight, window.lighter(110));
    p.setColor(QPalette::Mid, window.darker(130));
    p.setColor(QPalette::Dark, QColor(c.dark));
    p.setColor(QPalette::Shadow, QColor(c.dark).darker(150));
    p.setColor(QPalette::Link, highlight);
    // All three disabled text roles share one colour, the dark colour lightened by a factor of
    // 120.
    const QColor disabled = QColor(c.dark).lighter(120);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    return p;
}

} // namespace

const QString TSkinController::kDefaultSkin = QStringLiteral("Office2010Blue");

TSkinController::TSkinController()
    : m_skinName(kDefaultSkin)
    , m_original(QApplication::palette())
{
}

void TSkinController::SetSkinName(const QString& name)
{
    // The name is stored as given even while skins are off, so a later SetUseSkins(true) applies
    // it. An unknown name is stored too and is resolved to the default only in Palette.
    m_skinName = name;
    Apply();
}

void TSkinController::SetUseSkins(bool use)
{
    m_useSkins = use;
    if (use)
        Apply();
    else
        QApplication::setPalette(m_original);
}

QPalette TSkinController::Palette(const QString& name)
{
    const TSkinColours* skin = Find(name);
    // The fallback dereferences Find(kDefaultSkin) directly, which holds only while kDefaultSkin
    // names an entry of kSkins.
    return Make(skin ? *skin : *Find(kDefaultSkin));
}

QStringList TSkinController::KnownSkins()
{
    QStringList names;
    for (const TSkinColours& skin : kSkins)
        names << QString::fromLatin1(skin.name);
    return names;
}

void TSkinController::Apply() const
{
    if (!m_useSkins)
        return;
    // QStyleFactory::create returns a new style object. It is passed to QApplication only when the
    // current style is not already Fusion, and deleted otherwise, so repeated calls neither pile
    // up styles nor replace a Fusion style already in use.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        fusion && QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(fusion);
    else
        delete fusion;
    QApplication::setPalette(Palette(m_skinName));
}
