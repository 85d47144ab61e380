// A driver of the Nerine player's protocol against a real main window of its class in another
// process: simplayer started through the driver's own StartPlayer; the title comes from the player's
// separate title window by WM_GETTEXT, which the window manager carries across the process boundary.
// Built into the real-window program of every nerine-window row, for that row (PLAYER_TEST_DRIVER).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model.h"
#include "rows.h"
#include "sim_session.h"
#include "unicode_suite.h"

namespace {

class NerineRealWindow : public RealWindowTest, public ::testing::WithParamInterface<DriverInfo> {
  protected:
    NerineRealWindow() : RealWindowTest(GetParam().name) {}
};

INSTANTIATE_TEST_SUITE_P(NerineWindow, NerineRealWindow, ::testing::Values(ThisDriver()), RowName);

TEST_P(NerineRealWindow, LaunchesThroughStartPlayerAndReadsTheTrack) {
    ASSERT_EQ(d.isPlayerOpened(sim.ctx()), 0) << "a stray Nerine window from an earlier test";
    ASSERT_TRUE(sim.Launch("--frozen --track 2 --position 30 --volume 128"));
    EXPECT_EQ(sim.Title(), sim::kPlaylist[1].name) << "the title window's text, not the caption";
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds) << "remaining plus position";
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    EXPECT_EQ(d.isPaused(sim.ctx()), 0);
    EXPECT_EQ(sim.NativeVolume(), 128 * 257);
    EXPECT_EQ(d.GetVolume(sim.ctx()), 128);
}

// A stopped player is not asked for times; a paused one is.
TEST_P(NerineRealWindow, StartStateGatesTheTimes) {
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
        EXPECT_EQ(d.isPaused(one.ctx()), c.paused);
        EXPECT_EQ(d.GetPlaybackPos(one.ctx()), c.stopped ? 0 : 17);
        EXPECT_EQ(d.GetTrackLen(one.ctx()), c.stopped ? 0 : sim::kPlaylist[2].seconds);
        EXPECT_EQ(one.Title(), sim::kPlaylist[2].name);
        EXPECT_TRUE(one.Close());
    }
}

TEST_P(NerineRealWindow, PlayPauseStopAndSkip) {
    ASSERT_TRUE(sim.Launch("--frozen --track 1 --position 30"));
    d.PlayPause(sim.ctx());  // playing: the pause command pauses
    EXPECT_EQ(d.isPaused(sim.ctx()), 1);
    EXPECT_EQ(d.GetPlaybackPos(sim.ctx()), 30);
    d.PlayPause(sim.ctx());  // paused: the same command resumes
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
    EXPECT_EQ(d.GetTrackLen(sim.ctx()), sim::kPlaylist[1].seconds);
    d.PrevTrack(sim.ctx());
    d.PrevTrack(sim.ctx());
    EXPECT_EQ(sim.Title(), sim::kPlaylist[sim::kTrackCount - 1].name);
}

TEST_P(NerineRealWindow, TitleCutToTheBufferAndMissingTitleWindow) {
    ASSERT_TRUE(sim.Launch("--frozen --track 1"));
    char buf[8];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(d.GetSongTitle(sim.ctx(), buf, 5), 4);
    EXPECT_EQ(std::string(buf, 5), std::string(sim::kPlaylist[0].name, 4) + '\0');
    EXPECT_EQ(buf[5], '#');
    ASSERT_TRUE(sim.Close());

    SimSession none = NewSession();
    ASSERT_TRUE(none.Launch("--title-window 0"));
    char title[32] = "stale";
    EXPECT_EQ(d.GetSongTitle(none.ctx(), title, sizeof title), 0);
    EXPECT_STREQ(title, "");
}

// Every interface volume lands on a multiple of 257 and reads back unchanged; the player has no
// options to read or set.
TEST_P(NerineRealWindow, VolumeRoundTripAndNoOptions) {
    ASSERT_TRUE(sim.Launch("--repeat 1 --shuffle 1"));
    for (int v : {0, 1, 127, 128, 200, 254, 255}) {
        d.SetVolume(sim.ctx(), v);
        EXPECT_EQ(sim.NativeVolume(), v * 257) << v;
        EXPECT_EQ(d.GetVolume(sim.ctx()), v);
    }
    for (int option : {int{PLAYER_OPTION_REPEAT}, int{PLAYER_OPTION_SHUFFLE}}) {
        int value = -7;
        EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), option, &value), 0);
        EXPECT_EQ(value, -7);
        EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), option, 0), 0);
    }
}

TEST_P(NerineRealWindow, EjectSendsNothingAndClosePlayerEndsTheProcess) {
    ASSERT_TRUE(sim.Launch());
    d.Eject(sim.ctx());
    Sleep(200);  // a posted eject would have arrived by now
    EXPECT_EQ(sim.EjectCount(), 0);

    d.ClosePlayer(sim.ctx());
    // The close command is sent, so the window is gone by the time ClosePlayer returns.
    EXPECT_EQ(sim.window(), nullptr);
    EXPECT_EQ(d.isPlayerOpened(sim.ctx()), 0);
    EXPECT_TRUE(sim.WaitExit());
}

}  // namespace
