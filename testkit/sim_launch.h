// What the tests and the test tools start as a driver's simulated player, and the window that shows
// it runs: the copy named like the player's executable with the row's window class, or, for a driver
// whose player has no one executable (the media session), simplayer itself told which player to
// play, with the session player's window.
#pragma once

#include <string>

#include "driver_table.h"
#include "paths.h"
#include "session_protocol.h"

inline const char* SimClass(const DriverInfo& d) {
    return d.protocol == Protocol::MediaSession ? sim::kSessionClass : d.windowClass;
}

inline std::string SimProgram(const DriverInfo& d) {
    return *d.simExe ? SimPath(d.simExe) : DistPath("simplayer.exe");
}

// The options that choose the player, first in the simulator's options.
inline std::string SimChoice(const DriverInfo& d) {
    return *d.simExe ? "" : std::string("--player ") + d.name + " ";
}
