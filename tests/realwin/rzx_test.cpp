// rzx against a real "Marvoss RZX control" window in another process: simplayer started through
// the driver's own StartPlayer, answering times in seconds whatever the state and volume on a 0 to
// 100 scale.
#include "companion_suite.h"

namespace {

const RepeatCompanion kRzx{
    .driver = "rzx",
    .nativeAt200 = 78,
    .volumeAt200 = 198,  // 78 percent
    // Times are asked for in every state: stopped, the player's own position still shows.
    .timesWhenStopped = true,
    // The companion keeps the percentage the driver sends; only multiples of 51 read back unchanged.
    .nativeAt255 = 100,
    .volumes = {{128, 50, 127}, {0, 0, 0}, {51, 20, 51}, {254, 99, 252}},
};

INSTANTIATE_TEST_SUITE_P(Rzx, RepeatCompanionRealWindow, ::testing::Values(kRzx));

}  // namespace
