// The Winamp 3 driver against a scripted companion: its own state numbering (1 playing, 0 stopped,
// -1 paused) and the numbers outside it, millisecond times taken as unsigned and asked for only while
// not stopped, and the volume that passes unchanged.
#include <gtest/gtest.h>

#include <climits>

#include "rcm.h"
#include "recorder.h"

namespace {

using rcm::To;

class Sorbet : public RecordedDriverTest {
  protected:
    Sorbet() : RecordedDriverTest("sorbet", "MVS_REMOTE_CONTROL_WND") {}
};

// Each row: the state the companion reports, isPaused, PlayPause's message (0: none, the state is
// returned), and whether position and length are asked for.
TEST_F(Sorbet, PlayStates) {
    const rcm::StateRow rows[] = {
        {-1, 1, rcm::PLAY, true}, {0, 1, rcm::PLAY, false}, {1, 0, rcm::PAUSE, true}, {2, 1, 0, true},
        {-2, 1, 0, true},         {INT_MIN, 1, 0, true},    {INT_MAX, 1, 0, true},
    };
    for (const rcm::StateRow& row : rows)
        rcm::ExpectStateRow(d(), world(), ctx, row, {61500, 215999, 61, 215, true});
}

// Milliseconds divided as an unsigned number: a negative answer is a very long time.
TEST_F(Sorbet, MillisecondsBecomeWholeSeconds) {
    struct {
        int answer;
        int seconds;
    } rows[] = {
        {0, 0},        {999, 0},         {1000, 1},          {61500, 61},
        {-1, 4294967}, {-1000, 4294966}, {INT_MAX, 2147483}, {INT_MIN, 2147483},
    };
    for (auto& row : rows) {
        world().reply = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
            return m == rcm::GETSTATE ? 1 : row.answer;
        };
        EXPECT_EQ(d().GetPlaybackPos(ctx), row.seconds) << row.answer;
        EXPECT_EQ(d().GetTrackLen(ctx), row.seconds) << row.answer;
    }
}

TEST_F(Sorbet, VolumePassesUnchanged) {
    world().Answer(rcm::SETVOLUME, 33);
    for (int volume : {0, 128, 255, 300, -1, INT_MIN}) {
        EXPECT_EQ(d().SetVolume(ctx, volume), 33);
        ExpectMessages(world(), {To(rcm::SETVOLUME, static_cast<WPARAM>(volume))}, "SetVolume");
        world().Answer(rcm::GETVOLUME, volume);
        EXPECT_EQ(d().GetVolume(ctx), volume);
        ExpectMessages(world(), {To(rcm::GETVOLUME)}, "GetVolume");
    }
    world().lookupsLeft = 1;
    EXPECT_EQ(d().GetVolume(ctx), 0) << "a window that closed after the lookup answers 0";
}

}  // namespace
