#pragma once

// Symbols of the shared library are hidden by default; what the program and
// the plug-ins use is marked with QUENDA_EXPORT. Interface classes are marked
// too, so that their type information is one across all loaded libraries and
// dynamic_cast between interfaces works from any deliverable.
#define QUENDA_EXPORT __attribute__((visibility("default")))
