// The commands: list, and everything sent to one driver, named or found with auto.
#pragma once

#include "command_line.h"

namespace playerhost {

// One line per driver beside playerhost.exe; exit 0 whether or not any player runs.
int List(const Invocation& inv);

// Loads the driver (or finds the running one), runs the command, and returns the exit code.
int RunOnDriver(const Invocation& inv);

}  // namespace playerhost
