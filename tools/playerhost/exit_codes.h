// The host's exit contract, which scripts rely on; one meaning each:
//   0 done; 1 the player is not running (status still prints its line; a command sent nothing) or did
//   not start; 2 a usage error (nothing was loaded); 3 the driver cannot be loaded or bound, or gave no
//   context; 4 the driver cannot do what was asked, or the player did not take it; 130 interrupted
//   (Ctrl+C, Ctrl+Break, console closed).
#pragma once

#include <cstdio>
#include <string>

#include "text.h"

namespace playerhost {

constexpr int kDone = 0;
constexpr int kNotRunning = 1;
constexpr int kUsage = 2;
constexpr int kNoDriver = 3;
constexpr int kCannot = 4;
constexpr int kInterrupted = 130;

// Every message goes to stderr with the program's name in front.
inline int Fail(const std::string& message, int code) {
    Write(stderr, "playerhost: " + message + "\n");
    return code;
}

}  // namespace playerhost
