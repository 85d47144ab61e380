// What grebe, sorbet and rzx do alike against their simulated companion window: the companions that
// answer an option query with the repeat value. companion_suite.cpp holds the tests; each of these
// drivers' <driver>_test.cpp instantiates them with its own row, so a suite runs only in its own
// driver's test program and under that window class's lock.
//
//   INSTANTIATE_TEST_SUITE_P(Grebe, RepeatCompanionRealWindow, ::testing::Values(kGrebe));
#pragma once

#include <ostream>

#include "sim_session.h"

// Interface volume set, the value the player then holds, the driver's reading of it.
struct VolumeRow {
    int volume, native, back;
};

// Where these companions differ: the rest of their behaviour is the same.
struct RepeatCompanion {
    const char* driver;
    // Launched with the interface volume 200: the player's own value, and the driver's reading.
    int nativeAt200, volumeAt200;
    // False when the driver asks a stopped player for no times at all and reports 0 for both.
    bool timesWhenStopped;
    // Launched with the interface volume 255, then each row set and read back in turn.
    int nativeAt255;
    VolumeRow volumes[4];
};

// Names the row in test output, which would otherwise show its bytes.
inline void PrintTo(const RepeatCompanion& row, std::ostream* out) {
    *out << row.driver;
}

class RepeatCompanionRealWindow : public RealWindowTest,
                                  public ::testing::WithParamInterface<RepeatCompanion> {
  protected:
    RepeatCompanionRealWindow() : RealWindowTest(GetParam().driver) {}
    const RepeatCompanion& row() const { return GetParam(); }
};
