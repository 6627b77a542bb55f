// libFuzzer's entry points over the report-template fuzz target, for a
// build with clang (-DOSTRANA_LIBFUZZER=ON, see README.md).
#include "tests/fuzz/ReportTemplateFuzz.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzReportTemplate(data, size);
}
