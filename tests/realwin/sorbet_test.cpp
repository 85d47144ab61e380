// sorbet against a real "MVS_REMOTE_CONTROL_WND" window in another process: simplayer started
// through the driver's own StartPlayer, answering in Winamp 3's numbering (1 playing, 0 stopped,
// -1 paused) and in milliseconds, which the driver turns into seconds.
#include <gtest/gtest.h>

#include <string>

#include "model.h"
#include "sim_session.h"

namespace {

constexpr char kExe[] = "studio.exe";
constexpr char kClass[] = "MVS_REMOTE_CONTROL_WND";

class SorbetRealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d.ok());
        ASSERT_NE(sim.ctx(), nullptr) << "the driver's exports are not bound";
    }
    Driver d{"sorbet"};
    SimSession sim{d, kExe, kClass};
};

TEST_F(SorbetRealWindow, LaunchesThroughStartPlayerAndReadsTheTrack) {
    ASSERT_EQ(d.isPlayerOpened(sim.ctx()), 0) << "a stray companion window from an earlier test";
    ASSERT_TRUE(sim.Launch("--frozen --track 2 --position 42 --volume 200"));
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name);
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 42);
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetVolume(sim.ctx()), 200);
    EXPECT_EQ(sim.NativeVolume(), 200) << "the interface's own scale";
}

// Stopped, the driver asks for no time at all and reports 0, though the player still holds one.
TEST_F(SorbetRealWindow, StartStateShowsInPauseFlagAndTimes) {
    struct Case {
        const char* state;
        int paused;
        int position;
    };
    const Case cases[] = {{"playing", 0, 17}, {"paused", 1, 17}, {"stopped", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SimSession one(d, kExe, kClass);
        ASSERT_TRUE(one.Launch(std::string("--frozen --track 3 --position 17 --state ") + c.state));
        EXPECT_EQ(d.isPaused(one.ctx()), c.paused);
        EXPECT_EQ(d.GetPlaybackPos(one.ctx()), c.position);
        EXPECT_EQ(d.GetTrackLen(one.ctx()), c.position ? sim::kPlaylist[2].seconds : 0);
        EXPECT_EQ(one.Title(), sim::kPlaylist[2].name);
        EXPECT_TRUE(one.Close());
    }
}

TEST_F(SorbetRealWindow, PlayPauseStopAndSkip) {
    ASSERT_TRUE(sim.Launch("--frozen --track 1 --position 30"));
    d.PlayPause(sim.ctx());  // playing: pauses
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    d.PlayPause(sim.ctx());  // paused: plays on
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    d.Stop(sim.ctx());
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), 0);
    d.PlayPause(sim.ctx());  // stopped: plays from the start
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 0);

    d.NextTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name);
    d.PrevTrack(sim.ctx());
    d.PrevTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[sim::kTrackCount - 1].name);
}

// Winamp 3's companion takes the interface's volume as it is, unclamped.
TEST_F(SorbetRealWindow, VolumePassesUnchanged) {
    ASSERT_TRUE(sim.Launch("--volume 255"));
    EXPECT_EQ(sim.NativeVolume(), 255);
    struct {
        int volume, native, back;
    } rows[] = {{128, 128, 128}, {0, 0, 0}, {51, 51, 51}, {300, 300, 300}};
    for (auto& row : rows) {
        d.SetVolume(sim.ctx(), row.volume);
        EXPECT_EQ(sim.NativeVolume(), row.native) << row.volume;
        EXPECT_EQ(d.GetVolume(sim.ctx()), row.back) << row.volume;
        EXPECT_EQ(sim.NativeVolume(), row.native) << "unchanged by reading";
    }
}

// The repeat value comes back as the result; setting an option toggles it in this companion, and
// the value the host passes does not matter.
TEST_F(SorbetRealWindow, RepeatAsTheResult) {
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

TEST_F(SorbetRealWindow, EjectIsPostedAndClosePlayerLeavesItOpen) {
    ASSERT_TRUE(sim.Launch());
    EXPECT_NE(d.Eject(sim.ctx()), 0);
    EXPECT_TRUE(WaitUntil([&] { return sim.EjectCount() == 1; })) << sim.EjectCount();
    d.ClosePlayer(sim.ctx());
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 1);
    EXPECT_TRUE(sim.Close());
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 0);
}

}  // namespace
