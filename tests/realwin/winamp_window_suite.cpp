// A driver of Winamp's protocol against a real Winamp window of its class in another process:
// simplayer started through the driver's own StartPlayer, so the launch, the cross-process sends and
// the caption all go through Wine's window manager. Built into the real-window program of every
// winamp-window row, for that row (PLAYER_TEST_DRIVER).
#include <gtest/gtest.h>

#include <string>

#include "model.h"
#include "rows.h"
#include "sim_session.h"
#include "unicode_suite.h"

namespace {

// The title as Winamp's caption numbers it: "<n>. Artist - Title".
std::string Numbered(int track) {
    return std::to_string(track + 1) + ". " + sim::kPlaylist[track].name;
}

class KestrelRealWindow : public RealWindowTest, public ::testing::WithParamInterface<DriverInfo> {
  protected:
    KestrelRealWindow() : RealWindowTest(GetParam().name) {}
};

INSTANTIATE_TEST_SUITE_P(WinampWindow, KestrelRealWindow, ::testing::Values(ThisDriver()), RowName);

TEST_P(KestrelRealWindow, LaunchesThroughStartPlayerAndReadsTheTrack) {
    ASSERT_EQ(d.isPlayerOpened(sim.ctx()), 0) << "a stray Winamp window from an earlier test";
    ASSERT_TRUE(sim.Launch("--frozen --track 1 --position 42"));
    EXPECT_EQ(sim.Title(), Numbered(0));
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[0].seconds);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 42);
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetVolume(sim.ctx()), -1);
}

// The caption carries " [Paused]" or " [Stopped]" after the marker; the title must come out the
// same. A stopped Winamp answers -1 for the position, which the driver passes on.
TEST_P(KestrelRealWindow, StartStateShowsInPauseFlagAndCaption) {
    struct Case {
        const char* state;
        int paused;
        bool stopped;
    };
    const Case cases[] = {{"playing", 0, false}, {"paused", 1, false}, {"stopped", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SimSession one = NewSession();
        ASSERT_TRUE(one.Launch(std::string("--frozen --track 3 --position 17 --state ") + c.state));
        EXPECT_EQ(one.Title(), Numbered(2));
        EXPECT_EQ(d.isPaused(one.ctx()), c.paused);
        EXPECT_EQ(d.GetPlaybackPos(one.ctx()), c.stopped ? -1 : 17);
        EXPECT_EQ(d.GetTrackLen(one.ctx()), sim::kPlaylist[2].seconds);
        EXPECT_TRUE(one.Close());
    }
}

TEST_P(KestrelRealWindow, PositionRunsWithTheClockIntoTheNextTrack) {
    const int end = sim::kPlaylist[0].seconds;
    ASSERT_TRUE(sim.Launch("--position " + std::to_string(end - 2)));
    int position = d.GetPlaybackPos(sim.ctx());
    EXPECT_GE(position, end - 2);
    EXPECT_LE(position, end);
    ASSERT_TRUE(WaitUntil([&] { return sim.Title() == Numbered(1); }, 6000)) << sim.Title();
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds);
    EXPECT_LT(d.GetPlaybackPos(sim.ctx()), 5);
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
}

TEST_P(KestrelRealWindow, PlayPauseStopAndSkip) {
    ASSERT_TRUE(sim.Launch("--frozen --track 1 --position 30"));
    d.PlayPause(sim.ctx());  // playing: pauses
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    EXPECT_EQ(sim.Title(), Numbered(0));
    d.PlayPause(sim.ctx());  // paused: resumes where it was
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);

    d.Stop(sim.ctx());
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), -1);
    d.PlayPause(sim.ctx());  // stopped: plays from the start
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 0);

    d.NextTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), Numbered(1));
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds);
    d.PrevTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), Numbered(0));
    d.PrevTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), Numbered(sim::kTrackCount - 1));
}

// Repeat and shuffle have separate query ids; starting with only repeat on tells a swap apart.
TEST_P(KestrelRealWindow, OptionsAndVolumeReachThePlayer) {
    ASSERT_TRUE(sim.Launch("--repeat 1 --shuffle 0 --volume 200"));
    ExpectOptionSteps({
        {0, 0, 1, 0},  // {option set, value, repeat and shuffle read back}: first just read
        {PLAYER_OPTION_SHUFFLE, 1, 1, 1},
        {PLAYER_OPTION_REPEAT, 0, 0, 1},
        {PLAYER_OPTION_SHUFFLE, 0, 0, 0},
        {PLAYER_OPTION_REPEAT, 1, 1, 0},
    });

    // Winamp's volume scale is the interface's; it can be set but not read through the driver.
    EXPECT_EQ(sim.NativeVolume(), 200);
    d.SetVolume(sim.ctx(), 128);
    EXPECT_EQ(sim.NativeVolume(), 128);
    EXPECT_EQ(d.GetVolume(sim.ctx()), -1);
}

TEST_P(KestrelRealWindow, EjectIsDeliveredAndClosePlayerEndsTheProcess) {
    ASSERT_TRUE(sim.Launch());
    EXPECT_EQ(sim.EjectCount(), 0);
    EXPECT_NE(d.Eject(sim.ctx()), 0);
    // Posted, not sent: it arrives when the player gets to its queue.
    EXPECT_TRUE(WaitUntil([&] { return sim.EjectCount() == 1; })) << sim.EjectCount();

    d.ClosePlayer(sim.ctx());
    // The close command is sent, so the window is gone by the time ClosePlayer returns.
    EXPECT_EQ(sim.window(), nullptr);
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 0);
    EXPECT_TRUE(sim.WaitExit());
}

}  // namespace
