#pragma once

#include "ui/Ports.h"

namespace horavell {

class Backend;

// The program from its start to its end, on a window system and the operating-system services:
// titles the application, creates the main window and runs the message loop until a close is
// accepted or the session ends; when another copy runs on the same settings file, asks it to come
// up and ends at once. Returns the process's exit code, 0. Every platform's main()
// builds its backend and ports and calls this.
int runHoravell(Backend& backend, Ports& ports);

} // namespace horavell
