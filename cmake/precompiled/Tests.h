// Precompiled for the test programs (cmake/BuildSpeed.cmake): the headers of
// every other target and GoogleTest's.
#include "Qt.h"

#include <gtest/gtest.h>
