#pragma once

// The fixture plug-ins tell the test what happens to them through the status
// bar of the main window they find in sys().
#include "package/registry/Sys.h"

// The text is copied to the heap: a literal's data lives in the plug-in and
// would be gone once the library is freed, while the test still holds the text.
// Nothing is logged once the main window's registrations are gone.
inline void FixtureLog(const char* text)
{
    if (SysAlive() && sys().IsRegistered(QString::fromLatin1(IMainForm::IID)))
        sys().MainForm()->ShowStatus(0, QString::fromUtf8(text), false);
}
