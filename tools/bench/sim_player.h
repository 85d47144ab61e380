// The simulated player of the bench: simplayer started for one driver, playing frozen at a known
// position in its own process, its window found, its eject count read, and closed again.
#pragma once

#include <windows.h>

#include <string>

#include "cases.h"
#include "sim_process.h"

namespace bench {

// Eject actions the simulator has received so far, or -1.
int EjectCount(HWND window);
// Waits until the simulator has taken every posted eject off its queue.
bool Drain(HWND window, int expected);

class Sim {
  public:
    ~Sim() { Stop(); }

    // Starts simplayer for the driver and waits for its window; false with the reason in why.
    bool Start(const Target& t, std::string& why);
    HWND window() const { return window_; }
    void Stop();

  private:
    SimProcess process_;
    HWND window_ = nullptr;
};

}  // namespace bench
