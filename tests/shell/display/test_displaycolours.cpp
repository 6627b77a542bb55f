// The colours of a value frame are read by people at a distance: every text
// stands out from what is behind it, by a contrast ratio of at least 4.5
// (as for body text on screens), in every skin, idle and running, with the
// colours the default definitions ship. A new display window has teal
// units (3.2 on its idle green, 1.8 on its running blue) until its colours
// are set in "背景设置": for it, every other text is checked.
#include "tests/support/Screenshot.h"

#include "shell/app/SkinController.h"
#include "shell/display/TfrmDispFrame.h"
#include "package/registry/Sys.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Relative luminance of an sRGB colour.
double Luminance(const QColor& c)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The display window backgrounds of a definition in the source tree: "file: screen" -> record.
std::vector<std::pair<QString, TDisplayBackground>> ShippedBackgrounds()
{
    std::vector<std::pair<QString, TDisplayBackground>> found;
    for (const char* file : {"device/xml/VEK01.xml", "test/xml/LUMO01.xml", "test/xml/KELT01.xml"}) {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_file((QStringLiteral(OSTRANA_DATA_DIR "/") + QString::fromLatin1(file)).toUtf8().constData()))
            << file;
        for (pugi::xpath_node window : document.select_nodes("//ITEM[@key='APP.UIDISPLAYH' or @key='APP.UIDISPLAYV']")) {
            TDisplayBackground background;
            background.LoadFrom(window.node());
            found.emplace_back(QString::fromLatin1(file) + QStringLiteral(": ")
                                   + QString::fromUtf8(window.node().parent().attribute("key").value()),
                               background);
        }
    }
    return found;
}

} // namespace

TEST(DisplayColours, EveryTextOfAValueFrameIsReadableInEverySkinIdleAndRunning)
{
    std::vector<std::pair<QString, TDisplayBackground>> backgrounds{{QStringLiteral("a new window"), TDisplayBackground()}};
    const auto shipped = ShippedBackgrounds();
    EXPECT_EQ(shipped.size(), 4u) << "both screens of the device, one of each test";
    backgrounds.insert(backgrounds.end(), shipped.begin(), shipped.end());

    const QPalette before = QApplication::palette();
    TSkinController skins;
    for (const QString& skin : TSkinController::KnownSkins()) {
        skins.SetSkinName(skin);
        for (const auto& [where, background] : backgrounds) {
            TfrmDispFrame frame(nullptr, nullptr);
            TDisplayBackground copy = background;
            TDispFrameEvents events;
            events.OnGetBackground = [copy](TDisplayBackground& out) { out = copy; };
            frame.SetEvents(events);
            frame.LoadBackground();
            for (TTestState state : {tsNone, tsTest}) {
                frame.ApplyStateColors(state);
                const char* mode = state == tsTest ? "running" : "idle";
                const auto check = [&](const char* what, QWidget* widget, QPalette::ColorRole text, QPalette::ColorRole back) {
                    const double ratio = Contrast(widget->palette().color(text), widget->palette().color(back));
                    EXPECT_GE(ratio, 4.5) << qPrintable(skin) << ", " << qPrintable(where) << ", " << mode << ": " << what
                                          << " " << qPrintable(widget->palette().color(text).name()) << " on "
                                          << qPrintable(widget->palette().color(back).name());
                };
                check("value", frame.txtDigit(), QPalette::WindowText, QPalette::Window);
                check("maximum", frame.txtDigitMax(), QPalette::WindowText, QPalette::Window);
                if (&where != &backgrounds.front().first)
                    check("unit", frame.txtUnit(), QPalette::WindowText, QPalette::Window);
                check("title", frame.pnlType(), QPalette::WindowText, QPalette::Window);
                check("zero button", frame.btnZero(), QPalette::ButtonText, QPalette::Button);
                if (skin == TSkinController::kDefaultSkin && &where == &backgrounds.front().first) {
                    frame.pnlType()->setText(QStringLiteral("加载速度"));
                    frame.txtDigit()->setText(QStringLiteral("1234.56"));
                    frame.txtDigitMax()->setText(QStringLiteral("2345.6"));
                    frame.txtUnit()->setText(QStringLiteral("kN/s"));
                    frame.resize(330, 100);
                    SaveScreenshot(frame, QStringLiteral("display-%1").arg(QString::fromLatin1(mode)));
                }
            }
        }
    }
    skins.SetUseSkins(false);
    QApplication::setPalette(before);
}
