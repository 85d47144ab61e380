// The RZX 3 player driver against a scripted companion: four states compared unsigned in PlayPause,
// times that pass through whatever the state, and the 0 to 100 volume scale.
#include <gtest/gtest.h>

#include <climits>

#include "rcm.h"
#include "recorder.h"

namespace {

using rcm::To;

class Rzx : public RecordedDriverTest {
  protected:
    Rzx() : RecordedDriverTest("rzx", "Marvoss RZX control") {}
};

// Each row: the state the companion reports, isPaused, PlayPause's message (0: none, the state is
// returned). Position and length never ask for the state.
TEST_F(Rzx, PlayStates) {
    const rcm::StateRow rows[] = {
        {0, 1, rcm::PLAY, true}, {1, 1, rcm::PLAY, true}, {2, 0, rcm::PAUSE, true}, {3, 1, rcm::PLAY, true},
        {4, 1, 0, true},         {-1, 1, 0, true},        {INT_MIN, 1, 0, true},    {INT_MAX, 1, 0, true},
    };
    for (const rcm::StateRow& row : rows)
        rcm::ExpectStateRow(d(), world(), ctx, row, {61, 215, 61, 215, false});
}

TEST_F(Rzx, TimesAreWholeSecondsUnchanged) {
    for (LRESULT answer : {0, 59, 3600, -1, INT_MIN, INT_MAX}) {
        world().Answer(rcm::GETPOSITION, answer);
        world().Answer(rcm::GETLENGTH, answer);
        EXPECT_EQ(d().GetPlaybackPos(ctx), answer);
        EXPECT_EQ(d().GetTrackLen(ctx), answer);
    }
}

// Reading multiplies by 255 and divides by 100 unsigned; setting multiplies by 100 and divides by
// 255 signed. Neither clamps, and products beyond 32 bits wrap.
TEST_F(Rzx, PercentVolume) {
    struct {
        int answer;
        int volume;
    } reads[] = {{0, 0}, {1, 2}, {50, 127}, {100, 255}, {101, 257}, {-1, 42949670}, {16843010, 2}};
    for (auto& row : reads) {
        world().Answer(rcm::GETVOLUME, row.answer);
        EXPECT_EQ(d().GetVolume(ctx), row.volume) << "answer " << row.answer;
        ExpectMessages(world(), {To(rcm::GETVOLUME)}, "GetVolume");
    }
    struct {
        int volume;
        int sent;
    } sets[] = {{0, 0},    {1, 0},     {2, 0},     {3, 1},       {127, 49},    {128, 50},
                {129, 50}, {255, 100}, {510, 200}, {-255, -100}, {INT_MAX, 0}, {21474837, -8421504}};
    world().Answer(rcm::SETVOLUME, 33);
    for (auto& row : sets) {
        EXPECT_EQ(d().SetVolume(ctx, row.volume), 33);
        ExpectMessages(world(), {To(rcm::SETVOLUME, static_cast<WPARAM>(row.sent))}, "SetVolume");
    }
    world().lookupsLeft = 1;
    EXPECT_EQ(d().GetVolume(ctx), 0) << "a window that closed after the lookup answers 0";
}

// Against a companion that keeps what it is sent, only the multiples of 51 come back unchanged; every
// other volume comes back a little lower.
TEST_F(Rzx, VolumeRoundTrip) {
    int stored = 0;
    world().reply = [&](UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == rcm::SETVOLUME) stored = static_cast<int>(w);
        return m == rcm::GETVOLUME ? stored : 0;
    };
    for (int v = 0; v < 256; ++v) {
        d().SetVolume(ctx, v);
        int back = d().GetVolume(ctx);
        if (v % 51 == 0) {
            EXPECT_EQ(back, v);
        } else {
            EXPECT_LT(back, v);
            EXPECT_GE(back, v - 3) << v;
        }
    }
    d().SetVolume(ctx, 128);
    EXPECT_EQ(d().GetVolume(ctx), 127);
}

}  // namespace
