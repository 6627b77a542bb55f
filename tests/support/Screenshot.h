#pragma once
// Pictures of windows for a person to look at: saved as <name>.png in the
// folder named by OSTRANA_SCREENSHOT_DIR, and not at all when it is unset.

#include <QString>
#include <QWidget>

inline void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("OSTRANA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
