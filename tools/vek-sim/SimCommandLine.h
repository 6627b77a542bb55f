#pragma once

// The simulator's command line: every option of README.md, checked
// strictly. A value that is not wholly a number in its range, an unknown
// option or a malformed address is refused with the reason, never read as
// a default (a bad port must not bind some other port).

#include "tools/vek-sim/SimController.h"

#include <string>
#include <vector>

struct TSimCommandLine
{
    TSimOptions Options;
    std::string Udp = "127.0.0.1:5000";  // ADDR:PORT to listen on
    bool Pty = false;                    // a pseudo-terminal instead of UDP
    std::string State;                   // --state: the file that keeps the parameter store, or empty
    bool DieWithParent = false;
    bool Console = false;                // --console: host frames reported, commands read (SimConsole.h)
    bool Help = false;                   // --help: print the usage and end
};

// The arguments after the program name into out; false with the reason in
// error (one line, without the program name).
bool ParseSimCommandLine(const std::vector<std::string>& arguments, TSimCommandLine& out, std::string& error);

// The usage text of --help.
std::string SimUsage();
