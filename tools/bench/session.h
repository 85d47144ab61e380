// The media-session drivers: each export timed against the service's stand-in and the simulated
// session player, alone. There is no bare side to hold it to: the driver's calls are COM calls into
// the service and its wait for the answer, not window calls a host could make instead, so the
// figure is one to watch from run to run, not a ratio.
#pragma once

#include <string>
#include <vector>

#include "settings.h"
#include "timing.h"

namespace bench {

struct SessionFigure {
    std::string driver;
    const char* exp;
    double us, low, high;  // median and quartiles of the block times per call
    int blocks;
};

// Every media-session driver that is wanted and built; what cannot run goes to skipped.
void TimeSessionDrivers(const Settings& s, std::vector<SessionFigure>& figures,
                        std::vector<LoadFigure>& loads, std::vector<std::string>& skipped);

}  // namespace bench
