#pragma once

#include "package/intf/DialogIntf.h"
#include "package/registry/Sys.h"

#include <exception>
#include <functional>
#include <utility>

// Runs a command of a window from the event loop (a menu entry, a button, a
// popup): what it raises is shown through the dialog service, never let
// through the event loop. Member handlers: Guarded(&TfrmX::actClick, this).
template <class Command, class... Args>
void Guarded(Command&& command, Args&&... args)
{
    try {
        std::invoke(std::forward<Command>(command), std::forward<Args>(args)...);
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
    }
}
