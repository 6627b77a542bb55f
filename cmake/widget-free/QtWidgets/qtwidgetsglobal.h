// Stands in for Qt Widgets' common header in the libraries that must build
// without widgets (ostrana_widget_free in cmake/Ostrana.cmake). Every widget
// header of Qt includes that header first, so reaching one from such a
// library stops the compile here; the compiler's include chain above this
// error names the line that reached it. Give the window to the library's
// forms instead (the plug-in's ui/ part fills them).
#error "widget-free target includes a widget header"
// A missing header ends the compile at once, before the widget header's own
// lines add pages of errors that only follow from this one.
#include "widget-free-target-stops-here.h"
