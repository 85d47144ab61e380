// sorbet against a real "MVS_REMOTE_CONTROL_WND" window in another process: simplayer started
// through the driver's own StartPlayer, answering in Winamp 3's numbering (1 playing, 0 stopped,
// -1 paused) and in milliseconds, which the driver turns into seconds.
#include "companion_suite.h"

namespace {

const RepeatCompanion kSorbet{
    .driver = "sorbet",
    .nativeAt200 = 200,  // the interface's own scale
    .volumeAt200 = 200,
    // Stopped, the driver asks for no time at all and reports 0, though the player still holds one.
    .timesWhenStopped = false,
    // Winamp 3's companion takes the interface's volume as it is, unclamped.
    .nativeAt255 = 255,
    .volumes = {{128, 128, 128}, {0, 0, 0}, {51, 51, 51}, {300, 300, 300}},
};

INSTANTIATE_TEST_SUITE_P(Sorbet, RepeatCompanionRealWindow, ::testing::Values(kSorbet));

}  // namespace
