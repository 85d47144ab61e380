// The report: the run's figures as the Markdown tables that the README carries.
#pragma once

#include <string>
#include <vector>

#include "session.h"
#include "settings.h"
#include "timing.h"

namespace bench {

// The bare calls of isPaused timed against themselves: how far a ratio strays by chance.
struct Control {
    const char* driver;
    double ratio, pairLow, pairHigh;
};

// A shipped driver's file against its size target.
struct SizeFigure {
    std::string driver;
    long long bytes, target;
};

struct Results {
    std::vector<Figure> figures;
    std::vector<Control> controls;
    std::vector<LoadFigure> loads;
    std::vector<SessionFigure> session;  // the media-session drivers, timed alone
    std::vector<SizeFigure> sizes;
    std::vector<std::string> skipped;  // Markdown list lines
};

// Microseconds as the tables show them: three or four significant digits.
std::string Us(double us);

std::string Report(const Settings& s, const Results& r);

}  // namespace bench
