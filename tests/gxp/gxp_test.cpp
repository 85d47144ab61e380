// The Windows Media Player driver against a scripted companion window: the four not-playing states,
// the second lookup of PlayPause, the 0 to 100 volume scale, times in seconds and the two options
// that carry their value.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>

#include "rcm.h"
#include "recorder.h"

namespace {

// The base class supplies d(), world() and ctx to the tests, so the fixture adds nothing but the
// two strings that select this driver and its window.
class Gxp : public RecordedDriverTest {
  protected:
    Gxp() : RecordedDriverTest("gxp", "GXPMVSRC_WINDOW") {}
};

// Builds the expected record of a sent message to the player window with a zero lParam. The fifth
// member stays at its default, so a posted message can't be described this way; Eject's check
// spells out its record with true there.
Sent To(UINT msg, WPARAM wp = 0) {
    return {kPlayerWnd, msg, wp, 0};
}

// Windows Media Player's own numbering: 0 undefined, 1 stopped, 2 paused, 10 ready are the only
// states that count as not playing.
TEST_F(Gxp, FourNotPlayingStates) {
    // The match must be exact: 8, 9, 11 and 12 lie around 10, and -1 and -10 mirror listed states,
    // so a range test or a comparison of magnitudes would fail on these rows.
    struct {
        int state;
        int paused;
    } rows[] = {{0, 1}, {1, 1},  {2, 1},  {10, 1}, {3, 0},   {4, 0},       {8, 0},
                {9, 0}, {11, 0}, {12, 0}, {-1, 0}, {-10, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (auto& row : rows) {
        // PLAY and PAUSE answer differently, so PlayPause's result shows which command's answer
        // came back, and neither value can be mistaken for a state in the table.
        world().reply = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
            if (m == rcm::GETSTATE) return row.state;
            return m == rcm::PLAY ? 61 : m == rcm::PAUSE ? 62 : 0;
        };
        EXPECT_EQ(d().isPaused(ctx), row.paused) << "state " << row.state;
        // Count before ExpectMessages, which leaves the log empty for the next step. That is why
        // PlayPause below is expected to show 2 lookups and not 3.
        EXPECT_EQ(world().Count("FindWindowA"), 1);
        ExpectMessages(world(), {To(rcm::GETSTATE)}, "isPaused");

        UINT command = row.paused ? rcm::PLAY : rcm::PAUSE;
        EXPECT_EQ(d().PlayPause(ctx), row.paused ? 61 : 62) << "the command's result, state " << row.state;
        EXPECT_EQ(world().Count("FindWindowA"), 2) << "PlayPause's state test looks the window up again";
        ExpectMessages(world(), {To(rcm::GETSTATE), To(command)}, "PlayPause");
    }
}

// The window closes after the first lookup (PlayPause's own) or after the second (the state test's):
// the command still goes to the first handle, and a failed state query reads as state 0.
TEST_F(Gxp, WindowVanishingDuringPlayPause) {
    world().reply = [](UINT m, WPARAM, LPARAM) -> LRESULT { return m == rcm::GETSTATE ? 3 : 1; };  // playing
    world().lookupsLeft = 1;
    // PlayPause finds the window, then the state test's own lookup fails and reports 0, not
    // paused. That selects PAUSE, which goes to the handle from the first lookup and fails.
    EXPECT_EQ(d().PlayPause(ctx), 0) << "the send to the vanished window fails";
    EXPECT_EQ(world().Count("FindWindowA"), 2);
    ExpectMessages(world(), {To(rcm::PAUSE)}, "no state query without the second handle");

    world().present = true;
    // Both lookups succeed here, but the window is gone when GETSTATE is sent. The query yields 0
    // instead of the scripted 3, 0 counts as not playing, and so PLAY is sent where the case above
    // sent PAUSE.
    world().lookupsLeft = 2;
    EXPECT_EQ(d().PlayPause(ctx), 0);
    ExpectMessages(world(), {To(rcm::GETSTATE), To(rcm::PLAY)}, "the failed state query reads as state 0");

    world().present = true;
    world().lookupsLeft = 1;
    // The result depends on when the window goes: lost after the lookup gives 1, while a lookup
    // that finds nothing gives 0, as WithoutTheWindow expects.
    EXPECT_EQ(d().isPaused(ctx), 1) << "state 0 counts as not playing";
    world().present = true;
    world().lookupsLeft = 1;
    int value = 9;
    // The 1 returned means a window was found and a pointer was given, not that the companion
    // answered. The starting 9 shows that the variable really is overwritten.
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 1);
    EXPECT_EQ(value, 0) << "the failed send's 0 is stored as the answer";
}

TEST_F(Gxp, CommandsReturnTheSendResult) {
    struct {
        const char* what;
        std::function<int()> call;
        Sent sent;
    } rows[] = {
        {"Stop", [&] { return d().Stop(ctx); }, To(rcm::STOP)},
        {"NextTrack", [&] { return d().NextTrack(ctx); }, To(rcm::NEXT)},
        {"PrevTrack", [&] { return d().PrevTrack(ctx); }, To(rcm::PREV)},
        {"SetVolume", [&] { return d().SetVolume(ctx, 255); }, To(rcm::SETVOLUME, 100)},
    };
    // Adding wParam to the message number gives each row its own result. For SetVolume, 255 * 100
    // / 255 = 100, so the expected result is SETVOLUME + 100.
    world().reply = [](UINT m, WPARAM w, LPARAM) -> LRESULT { return static_cast<int>(m + w); };
    for (auto& row : rows) {
        EXPECT_EQ(row.call(), static_cast<int>(row.sent.msg + row.sent.wp)) << row.what;
        ExpectMessages(world(), {row.sent}, row.what);
    }
}

// Times come in whole seconds and pass through as answered, negative and extreme ones included;
// no state query gates them.
TEST_F(Gxp, TimesPassThrough) {
    for (int answer : {0, 1, 215, -1, INT_MAX, INT_MIN}) {
        world().Answer(rcm::GETPOSITION, answer);
        EXPECT_EQ(d().GetPlaybackPos(ctx), answer);
        // Expecting exactly one message is what proves that no GETSTATE precedes the read.
        ExpectMessages(world(), {To(rcm::GETPOSITION)}, "GetPlaybackPos");
        world().Answer(rcm::GETLENGTH, answer);
        EXPECT_EQ(d().GetTrackLen(ctx), answer);
        ExpectMessages(world(), {To(rcm::GETLENGTH)}, "GetTrackLen");
    }
}

// Reading: times 255 divided by 100, unsigned, unclamped; a product beyond 32 bits wraps.
TEST_F(Gxp, VolumeFromThePercentScale) {
    // 16843009 * 255 is 4294967295, the largest 32-bit value, giving 42949672; one more wraps to
    // 254 and gives 2. An answer of -1 wraps to 4294967041 and gives 42949670, where signed
    // division would give -2.
    struct {
        LRESULT answer;
        int volume;
    } rows[] = {{0, 0},        {1, 2},        {50, 127},  {99, 252},
                {100, 255},    {101, 257},    {200, 510}, {16843009, 42949672},
                {16843010, 2}, {-1, 42949670}};
    for (auto& row : rows) {
        world().Answer(rcm::GETVOLUME, row.answer);
        EXPECT_EQ(d().GetVolume(ctx), row.volume) << "answer " << row.answer;
        ExpectMessages(world(), {To(rcm::GETVOLUME)}, "GetVolume");
    }
}

// Setting: times 100 divided by 255, signed, truncated toward zero, unclamped; wraps likewise.
TEST_F(Gxp, VolumeToThePercentScale) {
    // 21474836 * 100 = 2147483600 still fits a signed int. 21474837 * 100 wraps to -2147483596, so
    // the percent turns negative, and INT_MAX * 100 wraps to -100, which truncates to 0.
    struct {
        int volume;
        int percent;
    } rows[] = {{0, 0},
                {1, 0},
                {2, 0},
                {3, 1},
                {127, 49},
                {128, 50},
                {129, 50},
                {255, 100},
                {510, 200},
                {-1, 0},
                {-255, -100},
                {21474836, 8421504},
                {21474837, -8421504},
                {-21474837, 8421504},
                {INT_MAX, 0}};
    for (auto& row : rows) {
        EXPECT_EQ(d().SetVolume(ctx, row.volume), 0);
        // The cast sign-extends a negative percent to the width of WPARAM, so in a 64-bit build
        // -100 is expected with its upper half set.
        ExpectMessages(world(), {To(rcm::SETVOLUME, static_cast<WPARAM>(row.percent))}, "SetVolume");
    }
}

// A companion that keeps what it is given: only every fifty-first volume survives the round trip.
TEST_F(Gxp, VolumeRoundTrip) {
    WPARAM stored = 0;
    world().reply = [&](UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == rcm::SETVOLUME) stored = w;
        return m == rcm::GETVOLUME ? static_cast<LRESULT>(stored) : 0;
    };
    for (int v = 0; v <= 255; ++v) {
        d().SetVolume(ctx, v);
        int back = d().GetVolume(ctx);
        // Both conversions truncate, so a loss is never made up. Multiples of 51 divide exactly
        // (51 to 20 and back to 51), while 1 becomes 0 and stays 0.
        if (v % 51 == 0) EXPECT_EQ(back, v);
        else EXPECT_LT(back, v);
    }
    // 128 * 100 / 255 gives 50, and 50 * 255 / 100 gives 127.
    d().SetVolume(ctx, 128);
    EXPECT_EQ(d().GetVolume(ctx), 127);
}

TEST_F(Gxp, OptionsReadThroughThePointer) {
    world().Answer(rcm::GETREPEAT, 1);
    world().Answer(rcm::SHUFFLE, 5);  // stored as answered, not reduced to 0 or 1
    // A starting value that neither answer uses, so a read that stored nothing would show.
    int value = -7;
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, &value), 1);
    EXPECT_EQ(value, 5);
    ExpectMessages(world(), {To(rcm::GETREPEAT), To(rcm::SHUFFLE)}, "rcm::SHUFFLE is this companion's query");

    // A negative answer is stored as it is, and the result stays 1: the result reports that the
    // option was read, the variable holds its value.
    world().Answer(rcm::GETREPEAT, -1);
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 1);
    EXPECT_EQ(value, -1);
    // Empties the log so that the closing check covers just the null pointer and option 3.
    world().Clear();
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, nullptr), 0)
        << "a null pointer stores nothing";
    value = 33;
    EXPECT_EQ(d().GetPlayerOptions(ctx, 3, &value), 0);
    EXPECT_EQ(value, 33);
    ExpectMessages(world(), {}, "nothing asked for a null pointer or option 3");
}

TEST_F(Gxp, OptionsSetWithTheirValue) {
    world().reply = [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; };  // the answer is not the result
    // The value travels in wParam unreduced, so 7 stays 7. Options 3 and 0 send nothing yet still
    // return 1, unlike GetPlayerOptions, which returns 0 for option 3.
    struct {
        int option;
        int value;
        std::vector<Sent> sent;
    } rows[] = {
        {PLAYER_OPTION_REPEAT, 1, {To(rcm::SETREPEAT, 1)}},
        {PLAYER_OPTION_REPEAT, 0, {To(rcm::SETREPEAT, 0)}},
        {PLAYER_OPTION_SHUFFLE, 1, {To(rcm::SETSHUFFLE, 1)}},
        {PLAYER_OPTION_SHUFFLE, 7, {To(rcm::SETSHUFFLE, 7)}},
        {PLAYER_OPTION_SHUFFLE, -1, {To(rcm::SETSHUFFLE, static_cast<WPARAM>(-1))}},
        {3, 1, {}},
        {0, 1, {}},
    };
    for (auto& row : rows) {
        EXPECT_EQ(d().SetPlayerOptions(ctx, row.option, row.value), 1) << "option " << row.option;
        ExpectMessages(world(), row.sent, "SetPlayerOptions");
    }
}

TEST_F(Gxp, TitleEjectAndClose) {
    world().caption = "Nadia Vell - Harbour Lights";
    char buf[12];
    // The filler makes a missing terminator visible. Of the 12 bytes, 11 hold text and the last
    // holds the terminator.
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(d().GetSongTitle(ctx, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "Nadia Vell ") << "cut to the capacity";
    // Calling back() on an empty log is undefined, so the test stops here if nothing was recorded.
    // The last call must also be inspected before ExpectMessages empties the log.
    ASSERT_FALSE(world().log.empty());
    EXPECT_EQ(world().log.back().fn, "GetWindowTextA");
    EXPECT_EQ(world().log.back().hwnd, kPlayerWnd);
    EXPECT_EQ(world().log.back().arg[2], sizeof buf);
    ExpectMessages(world(), {To(rcm::UPDATETITLE)}, "the companion updates its caption first");

    world().captionW = L"Nadia Vell - Harbour Lights";
    wchar_t wide[12];
    wmemset(wide, L'#', 12);
    EXPECT_EQ(d().GetSongTitleW(ctx, wide, 12), 11);
    EXPECT_EQ(std::wstring(wide), L"Nadia Vell ") << "cut to the capacity, in units";
    ASSERT_FALSE(world().log.empty());
    EXPECT_EQ(world().log.back().fn, "GetWindowTextW");
    EXPECT_EQ(world().log.back().hwnd, kPlayerWnd);
    // The capacity is passed on in wide units, 12, and not as the buffer's size in bytes.
    EXPECT_EQ(world().log.back().arg[2], 12u);
    ExpectMessages(world(), {To(rcm::UPDATETITLE)}, "the same update before the wide read");

    EXPECT_NE(d().Eject(ctx), 0);
    EXPECT_EQ(world().Count("SetForegroundWindow"), 1);
    // With the post as the last call, SetForegroundWindow must have come before it.
    EXPECT_EQ(world().log.back().fn, "PostMessageA");
    ExpectMessages(world(), {{kPlayerWnd, rcm::EJECT, 0, 0, true}}, "Eject posts");

    EXPECT_EQ(d().ClosePlayer(ctx), 0);
    EXPECT_TRUE(world().log.empty()) << "ClosePlayer looks nothing up and sends nothing";
}

TEST_F(Gxp, WithoutTheWindow) {
    world().present = false;
    // Any message that did get through would answer 1, so the zeros below can't come from a
    // companion's reply.
    world().reply = [](UINT, WPARAM, LPARAM) -> LRESULT { return 1; };
    EXPECT_EQ(d().isPlayerOpened(ctx), 0);
    EXPECT_EQ(d().isPaused(ctx), 0);
    EXPECT_EQ(d().PlayPause(ctx), 0);
    EXPECT_EQ(d().Stop(ctx), 0);
    EXPECT_EQ(d().NextTrack(ctx), 0);
    EXPECT_EQ(d().PrevTrack(ctx), 0);
    EXPECT_EQ(d().GetPlaybackPos(ctx), 0);
    EXPECT_EQ(d().GetTrackLen(ctx), 0);
    EXPECT_EQ(d().GetVolume(ctx), 0);
    EXPECT_EQ(d().SetVolume(ctx, 128), 0);
    EXPECT_EQ(d().Eject(ctx), 0);
    int value = 9;
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 0);
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, &value), 0);
    // Unlike a window lost after the lookup, which stores 0, a failed lookup leaves the caller's
    // variable untouched.
    EXPECT_EQ(value, 9);
    // Setting an option returns 1 even with no window, so callers can't use it to detect the
    // player. The braces give the list a single element type, int.
    for (int option : {int{PLAYER_OPTION_REPEAT}, int{PLAYER_OPTION_SHUFFLE}, 3})
        EXPECT_EQ(d().SetPlayerOptions(ctx, option, 1), 1) << "option " << option;
    // Old text in the buffer shows that a failed title read still writes an empty string, not just
    // a length of 0.
    char title[16] = "stale";
    EXPECT_EQ(d().GetSongTitle(ctx, title, sizeof title), 0);
    EXPECT_STREQ(title, "");
    ExpectMessages(world(), {}, "nothing is sent or posted without the window");
    EXPECT_EQ(world().Count("GetWindowTextA"), 0);
}

}  // namespace
