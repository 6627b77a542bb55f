#pragma once

#include <QString>

// A copy of the text in storage of its own. Texts the main window keeps on
// show after the call that handed them over (the status line, the wait
// windows) are kept as such copies: a plug-in may hand over a literal whose
// characters live in its library, which is gone once the plug-in is freed,
// while the window still paints and compares the text.
inline QString OwnedText(const QString& text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}
