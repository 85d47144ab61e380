// The host's exit contract, which scripts rely on: 0 done; 1 the player is not running (nothing was
// sent) or did not start; 2 a usage error, a driver that cannot be loaded or bound, or no context.
#pragma once

#include <cstdio>
#include <string>

namespace playerhost {

constexpr int kDone = 0;
constexpr int kNotRunning = 1;
constexpr int kUsage = 2;

// Every message goes to stderr with the program's name in front.
inline int Fail(const std::string& message, int code = kUsage) {
    std::fprintf(stderr, "playerhost: %s\n", message.c_str());
    std::fflush(stderr);
    return code;
}

}  // namespace playerhost
