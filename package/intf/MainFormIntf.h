#pragma once

#include "package/intf/BaseIntf.h"

// The main window as the plug-ins see it.
class QUENDA_EXPORT IMainForm : public virtual IInterface
{
public:
    static constexpr const char* IID = "{C3DF922D-4AA5-4874-B0A3-72699DA671C8}";
    // The main window's set-up after the services are registered; called once by the start-up.
    virtual void Initialize() = 0;
    virtual void Reserved1(int a, int b, int c, int d) = 0;
    // Answers 0. It returns an int like ISysForm::Reserved2, so the main window,
    // which answers both interfaces, overrides the two with one operation.
    virtual int Reserved2() = 0;
    // Writes a text into a panel (0 to 5) of the status bar.
    virtual void ShowStatus(int panel, const QString& text, bool bold) = 0;
    // One of the main window's events (kind 2: display changed; kind 3: a
    // second event), owned by the main window and valid as long as it is;
    // nullptr for another kind.
    virtual IDelegateEvent* GetEvent(int kind) = 0;
};
