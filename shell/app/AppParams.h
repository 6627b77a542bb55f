#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The window and timer settings of App.xml as the main window applies them.
namespace AppParams {

// The timer interval in ms for TIME in seconds: the whole part of TIME × 1000.
// Raises EConvertError for a text that is not a number.
int TimerInterval(const QString& time);

struct TWindowSize
{
    bool maximised = true;
    int width = 0;  // px
    int height = 0; // px
};
// WINDOW "width*height": fewer than two parts maximises; a part that is not
// a whole number gives 1024 wide or 768 high.
TWindowSize WindowSize(const QString& window);

// The captions of the three category buttons from the "key=value" lines of
// TESTCATEGORY: the values of TC00, TC01, TC02 (empty when missing).
std::array<QString, 3> CategoryCaptions(const QStringList& lines);

} // namespace AppParams
