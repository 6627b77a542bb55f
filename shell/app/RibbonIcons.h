#pragma once

#include <QIcon>
#include <QString>

// The pictograms of the quick bar, drawn with QPainter so that the program
// carries no icon files: flat symbols on a 32 × 32 grid, also made at twice
// the size for dense screens. Names are the commands' names ("actPrint");
// an unknown name gives an empty icon.
namespace RibbonIcons {
QIcon Icon(const QString& name);
// The category buttons share one symbol in three colours (index 0..2).
QIcon CategoryIcon(int index);
} // namespace RibbonIcons
