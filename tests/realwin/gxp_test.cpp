// gxp against a real "GXPMVSRC_WINDOW" companion window in another process: simplayer started
// through the driver's own StartPlayer, with Windows Media Player's own state numbers, whole-second
// times and the 0 to 100 volume scale on the other side.
#include <gtest/gtest.h>

#include <string>

#include "model.h"
#include "sim_session.h"

namespace {

class GxpRealWindow : public RealWindowTest {
  protected:
    GxpRealWindow() : RealWindowTest("gxp") {}
};

TEST_F(GxpRealWindow, LaunchesThroughStartPlayerAndReadsTheTrack) {
    ASSERT_EQ(d.isPlayerOpened(sim.ctx()), 0) << "a stray companion window from an earlier test";
    ASSERT_TRUE(sim.Launch("--frozen --track 2 --position 42 --volume 255"));
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name);
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 42);
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(sim.NativeVolume(), 100);
    EXPECT_EQ(d.GetVolume(sim.ctx()), 255);
}

// Stopped (1) and paused (2) are among the four not-playing states, playing (3) is not.
TEST_F(GxpRealWindow, StartStateShowsInThePauseFlag) {
    struct Case {
        const char* state;
        int paused;
    };
    const Case cases[] = {{"playing", 0}, {"paused", 1}, {"stopped", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SimSession one = NewSession();
        ASSERT_TRUE(one.Launch(std::string("--frozen --track 3 --state ") + c.state));
        EXPECT_EQ(d.isPaused(one.ctx()), c.paused);
        EXPECT_EQ(one.Title(), sim::kPlaylist[2].name);
        EXPECT_TRUE(one.Close());
    }
}

TEST_F(GxpRealWindow, PlayPauseStopAndSkip) {
    ASSERT_TRUE(sim.Launch("--frozen --track 1 --position 30"));
    d.PlayPause(sim.ctx());  // playing: pauses
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    d.PlayPause(sim.ctx());  // paused counts as not playing: plays, which resumes
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);

    d.Stop(sim.ctx());
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    d.PlayPause(sim.ctx());  // stopped: plays from the start
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 0);

    d.NextTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name);
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds);
    d.PrevTrack(sim.ctx());
    d.PrevTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[sim::kTrackCount - 1].name);
}

// Both options are set with their value and read back through the pointer; starting with only
// repeat on tells a swap of the two apart.
TEST_F(GxpRealWindow, OptionsAndVolumeReachThePlayer) {
    ASSERT_TRUE(sim.Launch("--repeat 1 --shuffle 0 --volume 200"));
    ExpectOptionSteps({
        {0, 0, 1, 0},  // {option set, value, repeat and shuffle read back}: first just read
        {PLAYER_OPTION_SHUFFLE, 1, 1, 1},
        {PLAYER_OPTION_SHUFFLE, 1, 1, 1},  // a value, not a toggle
        {PLAYER_OPTION_REPEAT, 0, 0, 1},
        {PLAYER_OPTION_SHUFFLE, 0, 0, 0},
        {PLAYER_OPTION_REPEAT, 1, 1, 0},
    });

    EXPECT_EQ(sim.NativeVolume(), 78);  // 200 on the percent scale
    struct {
        int set, native, read;
    } volumes[] = {{128, 50, 127}, {255, 100, 255}, {51, 20, 51}, {0, 0, 0}};
    for (auto& v : volumes) {
        d.SetVolume(sim.ctx(), v.set);
        EXPECT_EQ(sim.NativeVolume(), v.native) << v.set;
        EXPECT_EQ(d.GetVolume(sim.ctx()), v.read) << v.set;
    }
}

TEST_F(GxpRealWindow, EjectIsPostedAndClosePlayerLeavesThePlayerOpen) {
    ASSERT_TRUE(sim.Launch());
    EXPECT_EQ(sim.EjectCount(), 0);
    EXPECT_NE(d.Eject(sim.ctx()), 0);
    EXPECT_TRUE(WaitUntil([&] { return sim.EjectCount() == 1; })) << sim.EjectCount();

    d.ClosePlayer(sim.ctx());
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 1) << "the companion has no close command";
    EXPECT_NE(sim.window(), nullptr);
    EXPECT_TRUE(sim.Close());
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 0);
}

}  // namespace
