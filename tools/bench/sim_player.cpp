#include "sim_player.h"

#include "paths.h"
#include "sim_protocol.h"
#include "timing.h"

namespace bench {

int EjectCount(HWND window) {
    int n = SimDiagnostic(window, sim::kDiagEjectCount);
    return n == kNoAnswer ? -1 : n;
}

bool Drain(HWND window, int expected) {
    double end = NowUs() + 10e6;
    for (;;) {
        int n = EjectCount(window);
        if (n < 0) return false;
        if (n >= expected) return true;
        if (NowUs() > end) return false;
        Sleep(1);
    }
}

bool Sim::Start(const Target& t, std::string& why) {
    if (FindWindowA(t.windowClass, nullptr)) {
        why = std::string("a window of class \"") + t.windowClass +
              "\" is already open (another player or a test run); its answers would be measured";
        return false;
    }
    std::string exe = DistPath("simplayer.exe");
    // Playing, frozen at a known position, so that answers and paths stay the same throughout;
    // a lifetime, so that a bench that dies leaves no player behind for long.
    std::string args = std::string("--player ") + t.name + " --frozen --state playing" + " --position " +
                       std::to_string(kPosition) + " --volume " + std::to_string(kVolume) +
                       " --repeat 0 --shuffle 0 --lifetime 900";
    if (!process_.Start(exe, args)) {
        why = "cannot start " + exe;
        return false;
    }
    window_ = process_.WaitWindow(t.windowClass, 10000);
    if (window_) return true;
    why = std::string("simplayer --player ") + t.name + " showed no window";
    Stop();
    return false;
}

void Sim::Stop() {
    process_.Close(window_);
    process_.End();
    window_ = nullptr;
}

}  // namespace bench
