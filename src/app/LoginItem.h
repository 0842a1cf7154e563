#pragma once

#include "base/Expected.h"
#include "platform/Autostart.h"

namespace vantora {

class UsageTracker;

// Starting Vantora at login, through the desktop's autostart folder. Nothing
// is remembered here: every question is answered from the folder itself.
namespace LoginItem {

enum class Status {
    notRegistered = 0,
    enabled = 1,
    // The desktop wants the user to allow it first. XDG autostart has no such
    // step, so this folder-based item never reports it.
    requiresApproval = 2,
};

using Error = Autostart::Error;

Status status();
bool isEnabled();
bool needsApproval();

// Writes the autostart entry that runs this executable; replaces one the
// desktop had switched off.
Expected<void, Error> enable();
// Removes the autostart entry.
Expected<void, Error> disable();

// The desktop's place for login items: the autostart folder, opened in the
// file manager.
void openLoginItemsPane();

// The "Launch at Login" command: counts it with tracker, switches the item,
// alerts on failure and returns the state read back afterwards, for the
// menu's check mark.
bool toggle(UsageTracker& tracker);

} // namespace LoginItem

} // namespace vantora
