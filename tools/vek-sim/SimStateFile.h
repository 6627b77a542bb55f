#pragma once

// The controller's parameter store kept in a file across restarts (--state),
// as a real controller keeps what the host wrote into it. The file holds one
// --set line per parameter and channel, so it reads like the command line
// and can be edited or deleted by hand; a missing file is a fresh store.

#include "tools/vek-sim/SimController.h"

#include <string>

// The whole store of both channels as the file's text.
std::string SimStoreText(const TSimController& controller);

// Applies the file's lines to the options' channel stores. A missing file
// changes nothing and is no error; a file over 64 KiB, or a line that --set
// would refuse, is refused with the file, the line number and the reason.
bool LoadSimState(const std::string& path, TSimOptions& options, std::string& error);

// Writes the text to a temporary file beside path and renames it over path,
// so a reader or a crash finds the old store or the new one, never half of
// one. False with the reason.
bool SaveSimState(const std::string& path, const std::string& text, std::string& error);
