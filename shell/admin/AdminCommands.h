#pragma once

class TfrmMain;

// The main window's administration commands: application settings, quick
// bar, units, test and device management, the device connection, settings
// and status commands. Install puts their handlers into the window's action
// list, which runs each inside its error guard.
namespace AdminCommands {

void Install(TfrmMain& window);

} // namespace AdminCommands
