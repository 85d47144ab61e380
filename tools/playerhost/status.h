// Reading a status: everything a host can learn from a driver, read through the exports alone.
#pragma once

#include <string>

#include "driver.h"

namespace playerhost {

constexpr int kOptionRepeat = 1;
constexpr int kOptionShuffle = 2;

struct Status {
    std::string driver;  // the DLL's file name without ".dll"
    std::string player;
    std::string exe;
    bool running = false;
    std::string title;
    int position = 0;
    int length = 0;
    bool paused = false;
    int volume = -1;  // -1: the driver cannot read it
    bool repeat = false;
    bool shuffle = false;
};

// GetPlayerName or GetEXE as a string.
std::string ReadName(int(WINAPI* get)(char*, int));

// An option as on or off, whichever of the three forms the driver answers in.
bool ReadOption(const Driver& d, int option);

// The driver, the player's two names and whether it runs: what list shows.
Status ReadIdentity(const Driver& d);

// Everything, in the order a status line shows it.
Status ReadStatus(const Driver& d);

}  // namespace playerhost
