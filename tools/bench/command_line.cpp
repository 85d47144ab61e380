/*
 * Turns the command line into Settings: CLI11 parses and checks the values, then the --quick
 * lengths fill in whatever was not given explicitly. A false return means the program should end
 * with `code`, which holds for a help request as well as for an error.
 */
#include <algorithm>

#include <CLI/CLI.hpp>

#include "cases.h"
#include "settings.h"

namespace bench {

bool Settings::Wanted(const char* driver) const {
    // An empty list means every driver; otherwise names are compared by content, case included.
    return only.empty() || std::find(only.begin(), only.end(), driver) != only.end();
}

bool ParseCommandLine(int argc, char** argv, Settings& s, int& code) {
    CLI::App app{"bench: what a driver export costs beside the window calls it stands for.", "bench"};
    std::vector<std::string> drivers;
    for (const Target* t : kTargets) drivers.push_back(t->name);
    // The media-session drivers, timed alone.
    for (const DriverInfo& d : kDrivers)
        if (d.protocol == Protocol::MediaSession) drivers.push_back(d.name);
    int blockMs = 0;
    app.add_flag("--quick", s.quick, "a short run: 41 blocks of 1 ms per side, 30 load cycles");
    CLI::Option* blocks = app.add_option("--blocks", s.blocks, "blocks per side and export (default 501)")
                              ->type_name("N")
                              ->check(CLI::Range(1, 100000));
    CLI::Option* ms = app.add_option("--block-ms", blockMs, "the length a block aims at (default 2)")
                          ->type_name("MS")
                          ->check(CLI::Range(1, 10000));
    CLI::Option* cycles = app.add_option("--cycles", s.cycles, "load/bind/free cycles (default 200)")
                              ->type_name("N")
                              ->check(CLI::Range(1, 1000000));
    app.add_option("--driver", s.only, "only this driver (repeatable)")
        ->type_name("NAME")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::IsMember(drivers));
    app.add_option("--machine", s.machine, "a line on the machine, for the report")->type_name("TEXT");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help on stdout with 0, errors on stderr with 2.
        code = app.exit(e);
        // CLI11 has a different nonzero code for each kind of error; all become 2, while help
        // keeps 0.
        if (code) code = 2;
        return false;
    }
    // Copied only if the option was given, so the default in Settings survives.
    if (*ms) s.blockMs = blockMs;
    if (s.quick) {
        // An explicit length wins over --quick: "--quick --blocks 100" runs 100 blocks of 1 ms and
        // 30 cycles.
        if (!*blocks) s.blocks = 41;
        if (!*ms) s.blockMs = 1;
        if (!*cycles) s.cycles = 30;
    }
    return true;
}

}  // namespace bench
