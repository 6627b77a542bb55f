#pragma once

#include <cstddef>
#include <cstdint>

// One input of the report-template fuzz target: the bytes as a template's
// UTF-8 text, parsed and, when it parses, filled from a job shaped like a
// test report's and laid out in pages. A template may be refused
// (EReportError); anything else that escapes, a crash, a sanitizer report or
// an input that never returns is a fault. Needs a QGuiApplication (fonts).
// Returns 0, as libFuzzer expects.
int FuzzReportTemplate(const uint8_t* data, size_t size);
