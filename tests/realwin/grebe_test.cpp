// grebe against a real "MVS_REMOTE_CONTROL" window in another process: simplayer started through the
// driver's own StartPlayer, so the launch, the cross-process sends, the title set during
// RCM_UPDATETITLE and the -10000 to 0 volume scale all go through Wine's window manager.
#include "companion_suite.h"

namespace {

const RepeatCompanion kGrebe{
    .driver = "grebe",
    .nativeAt200 = -2156,
    .volumeAt200 = 200,
    // Stopped, the driver asks for no time at all and reports 0, though the player still holds one.
    .timesWhenStopped = false,
    // The companion keeps the -10000 to 0 value the driver sends; 51 reads back as 50 through the
    // player too.
    .nativeAt255 = 0,
    .volumes = {{128, -4980, 128}, {0, -10000, 0}, {51, -8000, 50}, {254, -39, 254}},
};

INSTANTIATE_TEST_SUITE_P(Grebe, RepeatCompanionRealWindow, ::testing::Values(kGrebe));

}  // namespace
