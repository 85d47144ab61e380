// rzx against a real "Marvoss RZX control" window in another process: simplayer started through
// the driver's own StartPlayer, answering times in seconds whatever the state and volume on a 0 to
// 100 scale.
#include <gtest/gtest.h>

#include <string>

#include "model.h"
#include "sim_session.h"

namespace {

constexpr char kExe[] = "RZXPlayer.exe";
constexpr char kClass[] = "Marvoss RZX control";

class RzxRealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d.ok());
        ASSERT_NE(sim.ctx(), nullptr) << "the driver's exports are not bound";
    }
    Driver d{"rzx"};
    SimSession sim{d, kExe, kClass};
};

TEST_F(RzxRealWindow, LaunchesThroughStartPlayerAndReadsTheTrack) {
    ASSERT_EQ(d.isPlayerOpened(sim.ctx()), 0) << "a stray companion window from an earlier test";
    ASSERT_TRUE(sim.Launch("--frozen --track 2 --position 42 --volume 200"));
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name);
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 42);
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(sim.NativeVolume(), 78);
    EXPECT_EQ(d.GetVolume(sim.ctx()), 198) << "78 percent";
}

// Times are asked for in every state: stopped, the player's own position still shows.
TEST_F(RzxRealWindow, StartStateShowsInPauseFlagAndTimes) {
    struct Case {
        const char* state;
        int paused;
        int position;
    };
    const Case cases[] = {{"playing", 0, 17}, {"paused", 1, 17}, {"stopped", 1, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SimSession one(d, kExe, kClass);
        ASSERT_TRUE(one.Launch(std::string("--frozen --track 3 --position 17 --state ") + c.state));
        EXPECT_EQ(d.isPaused(one.ctx()), c.paused);
        EXPECT_EQ(d.GetPlaybackPos(one.ctx()), c.position);
        EXPECT_EQ(d.GetTrackLen(one.ctx()), sim::kPlaylist[2].seconds);
        EXPECT_EQ(one.Title(), sim::kPlaylist[2].name);
        EXPECT_TRUE(one.Close());
    }
}

TEST_F(RzxRealWindow, PlayPauseStopAndSkip) {
    ASSERT_TRUE(sim.Launch("--frozen --track 1 --position 30"));
    d.PlayPause(sim.ctx());  // playing: pauses
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    d.PlayPause(sim.ctx());  // paused: plays on
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    d.Stop(sim.ctx());
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[0].seconds);
    d.PlayPause(sim.ctx());  // stopped: plays from the start
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 0);

    d.NextTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name);
    d.PrevTrack(sim.ctx());
    d.PrevTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[sim::kTrackCount - 1].name);
}

// The companion keeps the percentage the driver sends; only multiples of 51 read back unchanged.
TEST_F(RzxRealWindow, VolumeOnTheCompanionsScale) {
    ASSERT_TRUE(sim.Launch("--volume 255"));
    EXPECT_EQ(sim.NativeVolume(), 100);
    struct {
        int volume, native, back;
    } rows[] = {{128, 50, 127}, {0, 0, 0}, {51, 20, 51}, {254, 99, 252}};
    for (auto& row : rows) {
        d.SetVolume(sim.ctx(), row.volume);
        EXPECT_EQ(sim.NativeVolume(), row.native) << row.volume;
        EXPECT_EQ(d.GetVolume(sim.ctx()), row.back) << row.volume;
        EXPECT_EQ(sim.NativeVolume(), row.native) << "unchanged by reading";
    }
}

// The repeat value comes back as the result; setting an option toggles it in this companion, and
// the value the host passes does not matter.
TEST_F(RzxRealWindow, RepeatAsTheResult) {
    ASSERT_TRUE(sim.Launch("--repeat 1 --shuffle 0"));
    int untouched = -7;
    EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, &untouched), 1);
    EXPECT_EQ(untouched, -7);
    EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_SHUFFLE, &untouched), 0);
    EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, 1), 0);
    EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, nullptr), 0);
    EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), PLAYER_OPTION_SHUFFLE, 0), 1) << "the companion's answer";
    EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, 0), 1);
    EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, nullptr), 1);
}

TEST_F(RzxRealWindow, EjectIsPostedAndClosePlayerLeavesItOpen) {
    ASSERT_TRUE(sim.Launch());
    EXPECT_NE(d.Eject(sim.ctx()), 0);
    EXPECT_TRUE(WaitUntil([&] { return sim.EjectCount() == 1; })) << sim.EjectCount();
    d.ClosePlayer(sim.ctx());
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 1);
    EXPECT_TRUE(sim.Close());
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 0);
}

}  // namespace
