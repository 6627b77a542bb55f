#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QChar>
#include <QString>
#include <QVariantList>

// Locale-independent formatting of numbers and message patterns.

// Fixed notation with that many decimals (values rounded as people do: to 15
// significant digits, then halves away from zero), trailing zeros and a
// trailing point removed: 100.50 gives 100.5, 0.00 gives 0.
QUENDA_EXPORT QString FormatStr(double value, int decimals);
// The fixed text itself, without removing zeros.
QUENDA_EXPORT QString FormatFixed(double value, int decimals);
// The digits padded on the left with fill up to width (at most 20 fill characters).
QUENDA_EXPORT QString FormatStr(quint32 value, int width, QChar fill);
// Fills a message pattern: %s %d %u %x %f %e %g %n with optional "-", width
// and ".precision", and %%. Anything else, or a specifier without argument,
// stays as text. Never hands the pattern to printf.
QUENDA_EXPORT QString Format(const QString& pattern, const QVariantList& args);
