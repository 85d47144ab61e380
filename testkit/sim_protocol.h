// The diagnostic messages that every simulated player's main window answers, for the tests and the
// tools that look inside it; no real player has them. tools/simplayer answers them.
#pragma once

#include <windows.h>

namespace sim {

constexpr UINT kDiagEjectCount = WM_APP + 1;  // eject (open-file) actions received so far
constexpr UINT kDiagVolume = WM_APP + 2;      // the volume on the player's own scale

}  // namespace sim
