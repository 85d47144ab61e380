// The session bridge's cost: each window driver's cases timed again with the bridge
// (tools/sessionbridge) serving its class over the simulated media session, then once more against
// a fresh simplayer, and set beside the mean of simplayer's figures before and after: the two cannot
// alternate block by block, as both windows have the one class. Goal: at most 1.1 times simplayer's.
#pragma once

#include <string>
#include <vector>

#include "settings.h"
#include "timing.h"

namespace bench {

struct BridgeFigure {
    std::string driver;
    const char* exp;
    const Case* c;
    double simUs, bridgeUs, simAfterUs, ratio;  // the driver's medians against simplayer, the bridge,
                                                // simplayer again; ratio: bridge / mean of the two
};

// The target's cases of `measured` (its figures against simplayer), again against the bridge.
void TimeBridge(const Target& t, Call& c, const Settings& s, const std::vector<Figure>& measured,
                std::vector<BridgeFigure>& figures, std::vector<std::string>& skipped);

// The section of the report, empty when nothing was measured.
std::string BridgeReport(const std::vector<BridgeFigure>& figures);

}  // namespace bench
