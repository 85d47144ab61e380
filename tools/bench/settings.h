// What a run measures and how long: from the command line.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Settings {
    // Many short blocks: a preempted block then spoils one sample of hundreds, not a tenth of a long one.
    int blocks = 501;    // per side
    double blockMs = 2;  // the length a block aims at
    int cycles = 200;    // load/bind/free cycles
    bool quick = false;
    std::vector<std::string> only;
    std::string machine;

    bool Wanted(const char* driver) const;
};

// False when the run ends here (help, a usage error), with its exit code in code.
bool ParseCommandLine(int argc, char** argv, Settings& s, int& code);

}  // namespace bench
