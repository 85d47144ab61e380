// The timing method: blocks of calls timed with the performance counter, driver and bare blocks
// alternating, medians and quartiles of the block times; and the cost of loading a driver.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "cases.h"
#include "settings.h"

namespace bench {

// Reads the counter's frequency; before any other call here.
void StartClock();
double NowUs();

double Quantile(std::vector<double> v, double q);
double Median(const std::vector<double>& v);

struct Figure {
    const Case* c;
    double driverUs, bareUs, ratio, pairLow, pairHigh;
    int calls;
    std::string note;
};

struct LoadFigure {
    std::string driver;
    double loadBindUs, freeUs, contextUs;
    int cycles;
};

// LoadLibrary plus the twenty GetProcAddress by name, and FreeLibrary, over repeated cycles. Run
// while nothing else holds the DLL, so that every cycle maps it afresh. Then, the DLL loaded once,
// InitPlayer and DestroyPlayer of the process's only context, over as many cycles.
bool TimeLoad(const std::string& path, const Settings& s, LoadFigure& f, std::string& why);

// One case, both sides, against the simulator's window (whose queue is drained for a case that posts).
Figure Measure(const Case& k, Call& c, HWND window, const Settings& s);

}  // namespace bench
