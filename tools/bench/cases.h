// The table of cases: every export that talks to the player, per driver, beside the bare window
// calls its driver makes for it, and the simulated player's state that both sides rely on.
#pragma once

#include <windows.h>

#include <span>

#include "driver_table.h"
#include "host_api.h"

namespace bench {

using player_host::Api;

// The simulator is started playing, frozen at this position, with this volume and both options off,
// so that every state-gated query takes its full path and every answer stays the same.
constexpr int kPosition = 42;  // seconds
constexpr int kVolume = 200;   // interface units

constexpr int kTitleCapacity = 256;

// What both sides of a case work with.
struct Call {
    Api api;
    PlayerContext* ctx;
    const char* windowClass;
    char title[kTitleCapacity];
    wchar_t titleW[kTitleCapacity];  // capacity in UTF-16 units, as GetSongTitleW counts it
};

using Fn = int (*)(Call&);

// A driver and its simulated player: its row of the driver table (name, window class).
using Target = DriverInfo;

// Every driver of the table, in the order the report shows them: those whose protocol has no cases
// here are skipped with the reason.
inline constexpr std::span<const Target> kTargets{kDrivers};

// One export called through the driver, as a host calls it.
struct Export {
    const char* name;
    Fn call;
    bool unicode = false;  // one of the Unicode pair, which a driver from before 1.1 lacks
};

// The export whose bare calls are also timed against themselves, for the method's own scatter.
extern const Export kIsPaused;

struct Case {
    const Target* target;  // a row of kDrivers
    const Export* exp;
    const char* calls;  // the bare side's window calls, for the report
    Fn bare;
    bool posts = false;  // posts to the player: the simulator's queue is drained between blocks
};

// In the order they are timed: a protocol's cases for every row that speaks it, and a companion's
// own for its row.
std::span<const Case> Cases();

}  // namespace bench
