#pragma once

#include "intf/TestIntf.h"

#include <QString>

// The display manager: the value displays of App.xml and of the loaded test.
// The live displays are not part of the program yet: this manager keeps the
// calls the main window makes at their places and registers nothing (no
// time channel, no display kinds, no timer listener).
class TDisplayManage
{
public:
    TDisplayManage() = default;
    TDisplayManage(const TDisplayManage&) = delete;
    TDisplayManage& operator=(const TDisplayManage&) = delete;

    // The display settings of the configuration file.
    void LoadFromFile(const QString& fileName) { m_fileName = fileName; }
    // The display types of the test just loaded.
    void LoadDisplayTypes() {}
    // Forgets the display types of the test being unloaded.
    void ClearDisplayTypes() {}
    // The displays' colours follow the test state.
    void TestStateChanged(TTestState, TTestState) {}

    const QString& FileName() const { return m_fileName; }

private:
    QString m_fileName;
};
