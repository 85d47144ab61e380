/*
 * Runs a driver against a simulated player in another process and compares what the driver reports
 * with the playlist model and the row's numbers. Tests use the fixture's driver d with a session
 * that must be launched first, because Launch starts the player and takes the process handle that
 * Close needs. Tracks count from 1 in the launch options but from 0 in sim::kPlaylist.
 * NativeVolume and EjectCount ask the player's window directly, so they show what reached it
 * independently of the driver's own reading.
 */
#include "companion_suite.h"

#include <string>

#include "model.h"

namespace {

TEST_P(RepeatCompanionRealWindow, LaunchesThroughStartPlayerAndReadsTheTrack) {
    // Launch also returns false when a window of the class exists, so this check tells a stray
    // from a failed start.
    ASSERT_EQ(d.isPlayerOpened(sim.ctx()), 0) << "a stray companion window from an earlier test";
    ASSERT_TRUE(sim.Launch("--frozen --track 2 --position 42 --volume 200"));
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name);
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 42);
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(sim.NativeVolume(), row().nativeAt200);
    EXPECT_EQ(d.GetVolume(sim.ctx()), row().volumeAt200);
}

TEST_P(RepeatCompanionRealWindow, StartStateShowsInPauseFlagAndTimes) {
    struct Case {
        const char* state;
        int paused;
        bool stopped;
    };
    const Case cases[] = {{"playing", 0, false}, {"paused", 1, false}, {"stopped", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // For the stopped case a row with timesWhenStopped false expects 0 and 0, while one with
        // true expects 17 and the length of track 3.
        const bool times = !c.stopped || row().timesWhenStopped;
        // Each case needs its own session, closed before the next one, since Launch refuses to
        // start while a window of the class is open.
        SimSession one = NewSession();
        ASSERT_TRUE(one.Launch(std::string("--frozen --track 3 --position 17 --state ") + c.state));
        EXPECT_EQ(d.isPaused(one.ctx()), c.paused);
        EXPECT_EQ(d.GetPlaybackPos(one.ctx()), times ? 17 : 0);
        EXPECT_EQ(d.GetTrackLen(one.ctx()), times ? sim::kPlaylist[2].seconds : 0);
        EXPECT_EQ(one.Title(), sim::kPlaylist[2].name);
        EXPECT_TRUE(one.Close());
    }
}

TEST_P(RepeatCompanionRealWindow, PlayPauseStopAndSkip) {
    ASSERT_TRUE(sim.Launch("--frozen --track 1 --position 30"));
    d.PlayPause(sim.ctx());  // playing: pauses
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    d.PlayPause(sim.ctx());  // paused: plays on
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    d.Stop(sim.ctx());
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), row().timesWhenStopped ? sim::kPlaylist[0].seconds : 0);
    d.PlayPause(sim.ctx());  // stopped: plays from the start
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 0);

    d.NextTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name);
    // From track 2 the first step back reaches track 1 and the second wraps to the last track.
    d.PrevTrack(sim.ctx());
    d.PrevTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[sim::kTrackCount - 1].name);
}

// Reading the volume writes the player's own value back, which must leave it as it was.
TEST_P(RepeatCompanionRealWindow, VolumeOnTheCompanionsScale) {
    ASSERT_TRUE(sim.Launch("--volume 255"));
    EXPECT_EQ(sim.NativeVolume(), row().nativeAt255);
    // With rzx's row, 128 becomes 50 percent and reads back as 127, because both conversions drop
    // the fraction.
    for (const VolumeRow& v : row().volumes) {
        d.SetVolume(sim.ctx(), v.volume);
        EXPECT_EQ(sim.NativeVolume(), v.native) << v.volume;
        EXPECT_EQ(d.GetVolume(sim.ctx()), v.back) << v.volume;
        EXPECT_EQ(sim.NativeVolume(), v.native) << "unchanged by reading";
    }
}

// The repeat value comes back as the result; setting an option toggles it in these companions, and
// the value the host passes does not matter.
TEST_P(RepeatCompanionRealWindow, RepeatAsTheResult) {
    ASSERT_TRUE(sim.Launch("--repeat 1 --shuffle 0"));
    int untouched = -7;
    EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, &untouched), 1);
    EXPECT_EQ(untouched, -7);
    EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_SHUFFLE, &untouched), 0);
    // Repeat starts at 1, so passing 1 turns it off and the result is the new value, 0.
    EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, 1), 0);
    EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, nullptr), 0);
    EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), PLAYER_OPTION_SHUFFLE, 0), 1) << "the companion's answer";
    EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, 0), 1);
    EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, nullptr), 1);
}

TEST_P(RepeatCompanionRealWindow, EjectIsPostedAndClosePlayerLeavesItOpen) {
    ASSERT_TRUE(sim.Launch());
    EXPECT_NE(d.Eject(sim.ctx()), 0);
    // A posted message may arrive after Eject has returned, so the count is polled.
    EXPECT_TRUE(WaitUntil([&] { return sim.EjectCount() == 1; })) << sim.EjectCount();
    d.ClosePlayer(sim.ctx());
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 1);
    // Close falls back to WM_CLOSE here and waits for window and process to go, so the next check
    // cannot race.
    EXPECT_TRUE(sim.Close());
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 0);
}

}  // namespace
