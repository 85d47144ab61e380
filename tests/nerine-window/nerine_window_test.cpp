// Every driver of the Nerine player's protocol against a scripted main window: the command codes, the
// state-gated times, the 0 to 65535 volume scale with its 32-bit wrap, the title window, and the
// exports that send to the null handle when the player is not running. Instantiated for each
// nerine-window row of the driver table, under its own window class.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>

#include "recorder.h"
#include "rows.h"

namespace {

// Checks what the driver's exports send to the player's window and what they make of the replies,
// with no player running. A test scripts world() with fixed answers or a reply function, calls
// exports through d() with ctx, then compares the returned number and the recorded messages in
// their order. ExpectMessages leaves the log empty, so each expected list covers just the calls
// made since the previous one. The tables pair inputs with results, including values at which the
// 32-bit arithmetic wraps.
constexpr UINT kCommand = WM_USER + 3;

// The codes travel in wParam of kCommand. WPARAM as the underlying type lets them stand in a Sent
// or a table row without a cast.
enum : WPARAM {
    kGetState = 1,
    kPrev = 10,
    kStop = 11,
    kPlay = 12,
    kPause = 13,
    kNext = 14,
    kGetPosition = 19,
    kSetVolume = 20,
    kGetVolume = 21,
    kGetTitleWindow = 25,
    kGetRemaining = 33,
};

// Takes the driver's name and window class from the table row, so the same cases run unchanged
// against every row that shares the protocol.
class Nerine : public RecordedDriverTest, public ::testing::WithParamInterface<DriverInfo> {
  protected:
    Nerine() : RecordedDriverTest(GetParam().name, GetParam().windowClass) {}
    // Answers one command code.
    void Answer(WPARAM code, LRESULT value) { world().Answer(kCommand, code, 0, value); }
};

INSTANTIATE_TEST_SUITE_P(NerineWindow, Nerine, ::testing::ValuesIn(RowsOf(Protocol::NerineWindow)), RowName);

// Builds the expected record of one command. The target defaults to the player's window; the cases
// without a player pass nullptr instead.
Sent Cmd(WPARAM code, LPARAM argument = 0, HWND to = kPlayerWnd) {
    return {to, kCommand, code, argument};
}

// Only state 1 counts as not paused, while PlayPause knows three states: 0 starts, 1 and 2 both
// send the pause command, which therefore also resumes. Any other value, negative ones included,
// sends no command.
TEST_P(Nerine, PlayStateDecidesPauseFlagAndCommand) {
    struct {
        int state;
        int paused;
        WPARAM command;  // 0: PlayPause sends nothing and returns the state
    } rows[] = {{0, 1, kPlay}, {1, 0, kPause},  {2, 1, kPause}, {3, 1, 0},
                {-1, 1, 0},    {INT_MIN, 1, 0}, {INT_MAX, 1, 0}};
    for (auto& row : rows) {
        // Set anew in each pass because it captures that pass's row by reference. Commands answer
        // 100 plus their code, so kPlay gives 112 and cannot be mistaken for a state from the
        // table.
        world().reply = [&](UINT m, WPARAM w, LPARAM) -> LRESULT {
            if (m != kCommand) return 0;
            return w == kGetState ? row.state : static_cast<LRESULT>(100 + w);
        };
        EXPECT_EQ(d().isPaused(ctx), row.paused) << "state " << row.state;
        ExpectMessages(world(), {Cmd(kGetState)}, "isPaused");

        int result = d().PlayPause(ctx);
        // Counted before ExpectMessages empties the log, so the number belongs to PlayPause alone
        // and not to the isPaused call above.
        EXPECT_EQ(world().Count("FindWindowA"), 1) << "one lookup, one handle for every send";
        if (row.command) {
            EXPECT_EQ(result, static_cast<int>(100 + row.command))
                << "the command's result, state " << row.state;
            ExpectMessages(world(), {Cmd(kGetState), Cmd(row.command)}, "PlayPause");
        } else {
            EXPECT_EQ(result, row.state) << "an unknown state is handed back";
            ExpectMessages(world(), {Cmd(kGetState)}, "PlayPause leaves unknown states alone");
        }
    }
}

// Each export must hand back what the window answered rather than a fixed success value. SetVolume
// is called with 1 so that its argument shows the scaling: 1 * 65535 / 255 = 257.
TEST_P(Nerine, CommandsReturnTheSendResult) {
    struct {
        const char* what;
        std::function<int()> call;
        Sent sent;
    } rows[] = {
        {"Stop", [&] { return d().Stop(ctx); }, Cmd(kStop)},
        {"NextTrack", [&] { return d().NextTrack(ctx); }, Cmd(kNext)},
        {"PrevTrack", [&] { return d().PrevTrack(ctx); }, Cmd(kPrev)},
        {"SetVolume", [&] { return d().SetVolume(ctx, 1); }, Cmd(kSetVolume, 257)},
        {"ClosePlayer", [&] { return d().ClosePlayer(ctx); }, {kPlayerWnd, WM_COMMAND, 40001, 0}},
    };
    // Makes the answer depend on message and code, so every row expects a different number: Stop
    // gives 1027 + 11 = 1038, ClosePlayer 273 + 40001 = 40274.
    world().reply = [](UINT m, WPARAM w, LPARAM) -> LRESULT { return static_cast<int>(m + w); };
    for (auto& row : rows) {
        EXPECT_EQ(row.call(), static_cast<int>(row.sent.msg + row.sent.wp)) << row.what;
        ExpectMessages(world(), {row.sent}, row.what);
    }
}

// A stopped player is not asked for times: one message and 0.
TEST_P(Nerine, TimesAreAskedForOnlyWhenNotStopped) {
    // The times are scripted even for the stopped player, so a driver that asked for them anyway
    // would return 5 or 12 instead of 0.
    Answer(kGetPosition, 5000);
    Answer(kGetRemaining, 7000);
    Answer(kGetState, 0);
    EXPECT_EQ(d().GetPlaybackPos(ctx), 0);
    ExpectMessages(world(), {Cmd(kGetState)}, "GetPlaybackPos, stopped");
    EXPECT_EQ(d().GetTrackLen(ctx), 0);
    ExpectMessages(world(), {Cmd(kGetState)}, "GetTrackLen, stopped");
    // Only 0 means stopped here. The values 3 and -1, which PlayPause leaves alone, still let the
    // times through: 5000 / 1000 = 5 and (7000 + 5000) / 1000 = 12.
    for (int state : {1, 2, 3, -1}) {
        Answer(kGetState, state);
        EXPECT_EQ(d().GetPlaybackPos(ctx), 5) << "state " << state;
        ExpectMessages(world(), {Cmd(kGetState), Cmd(kGetPosition)}, "GetPlaybackPos");
        EXPECT_EQ(d().GetTrackLen(ctx), 12) << "state " << state;
        ExpectMessages(world(), {Cmd(kGetState), Cmd(kGetRemaining), Cmd(kGetPosition)},
                       "GetTrackLen: remaining first, then position");
        EXPECT_EQ(world().Count("FindWindowA"), 0);
    }
}

// Position: signed division by 1000, truncated toward zero.
TEST_P(Nerine, PositionInSignedSeconds) {
    Answer(kGetState, 1);
    // Truncation shows below zero: -1999 ms gives -1, where rounding down would give -2, and -1 ms
    // gives 0.
    struct {
        LRESULT ms;
        int seconds;
    } rows[] = {{0, 0},  {999, 0},    {1000, 1},          {1999, 1},
                {-1, 0}, {-1999, -1}, {INT_MAX, 2147483}, {INT_MIN, -2147483}};
    for (auto& row : rows) {
        Answer(kGetPosition, row.ms);
        EXPECT_EQ(d().GetPlaybackPos(ctx), row.seconds) << row.ms << " ms";
    }
}

// Length: remaining plus position as unsigned 32-bit numbers, modulo 2^32, divided unsigned.
TEST_P(Nerine, LengthIsTheUnsignedSum) {
    Answer(kGetState, 2);
    // The sum wraps before the division. -1000 + 5000 is 4000, hence 4 seconds, but -1 + 0 is
    // 4294967295 and gives 4294967. INT_MAX + 1 becomes 2147483648 and stays positive, giving
    // 2147483, because the division is unsigned too.
    struct {
        LRESULT remaining, position;
        int seconds;
    } rows[] = {{120000, 60500, 180}, {-1, 0, 4294967},      {-1000, 5000, 4}, {0, -1, 4294967},
                {-1, -1, 4294967},    {INT_MAX, 1, 2147483}, {0, 0, 0},        {999, 0, 0}};
    for (auto& row : rows) {
        Answer(kGetRemaining, row.remaining);
        Answer(kGetPosition, row.position);
        EXPECT_EQ(d().GetTrackLen(ctx), row.seconds) << row.remaining << " + " << row.position;
    }
}

// Reading: times 255 divided by 65535, signed; the product wraps in 32 bits and is not clamped.
TEST_P(Nerine, VolumeFromTheNativeScale) {
    // 32768 * 255 / 65535 is 127.5 and truncates to 127. 8421504 is the last answer whose product,
    // 2147483520, fits in a signed int; one more wraps to -2147483521 and reads as -32768.
    // 16843010 wraps all the way round to 254 and reads as 0.
    struct {
        LRESULT answer;
        int volume;
    } rows[] = {{0, 0},        {256, 0},          {257, 1},         {32768, 127},     {65535, 255},
                {65536, 255},  {65793, 256},      {-257, -1},       {8421504, 32768}, {8421505, -32768},
                {16843010, 0}, {-8421505, 32768}, {INT_MIN, -32768}};
    for (auto& row : rows) {
        Answer(kGetVolume, row.answer);
        EXPECT_EQ(d().GetVolume(ctx), row.volume) << "answer " << row.answer;
        ExpectMessages(world(), {Cmd(kGetVolume)}, "GetVolume");
    }
}

// Setting: times 65535 divided by 255, signed, in lParam; v times 257 until the product wraps.
TEST_P(Nerine, VolumeToTheNativeScale) {
    // 32768 * 65535 = 2147450880 still fits and gives 8421376. With 32769 the product wraps to
    // -2147450881, so the sign flips. 65535 squared wraps to -131071, which divided by 255
    // truncates to -514. Out-of-range volumes are sent as they come out, with no clamping.
    struct {
        int volume;
        LPARAM native;
    } rows[] = {{0, 0},
                {1, 257},
                {128, 32896},
                {254, 65278},
                {255, 65535},
                {256, 65792},
                {-1, -257},
                {32768, 8421376},
                {-32768, -8421376},
                {32769, -8421376},
                {-32769, 8421376},
                {65535, -514},
                {INT_MIN, -8421504}};
    for (auto& row : rows) {
        d().SetVolume(ctx, row.volume);
        ExpectMessages(world(), {Cmd(kSetVolume, row.native)}, "SetVolume");
    }
}

// Holds because 65535 is 255 * 257: v is sent as 257 * v, and 257 * v * 255 / 65535 is v again
// with no remainder to truncate. The largest product on the way back, 65535 * 255, is far below
// the 32-bit limit.
TEST_P(Nerine, EveryVolumeSurvivesTheRoundTrip) {
    LPARAM stored = -1;
    // Plays a player that remembers the lParam of the last kSetVolume and returns it unchanged for
    // kGetVolume.
    world().reply = [&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == kCommand && w == kSetVolume) stored = l;
        return m == kCommand && w == kGetVolume ? stored : 0;
    };
    for (int v = 0; v <= 255; ++v) {
        d().SetVolume(ctx, v);
        EXPECT_EQ(d().GetVolume(ctx), v);
    }
}

// The title is the text of another window, whose handle the player hands out.
TEST_P(Nerine, TitleFromTheTitleWindow) {
    // Title and main window caption differ, so a driver that read the caption of the player's own
    // window would fail here.
    world().titleText = "Nadia Vell - Harbour Lights";
    world().caption = "Nerine - wrong window";
    Answer(kGetTitleWindow, reinterpret_cast<LRESULT>(kTitleWnd));
    // The capacity includes the terminator: 5 leaves room for the four characters "Nadi", and 1
    // for the terminator alone, with a result of 0.
    struct {
        int capacity;
        const char* title;
    } rows[] = {{64, "Nadia Vell - Harbour Lights"}, {5, "Nadi"}, {1, ""}};
    for (auto& row : rows) {
        char buf[64];
        // Filled with a visible character so that a missing terminator shows up as extra text in
        // the comparison. The expected lParam below is buf itself, so the text has to go straight
        // into the caller's buffer.
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(d().GetSongTitle(ctx, buf, row.capacity), static_cast<int>(strlen(row.title)));
        EXPECT_STREQ(buf, row.title);
        ExpectMessages(
            world(),
            {Cmd(kGetTitleWindow),
             {kTitleWnd, WM_GETTEXT, static_cast<WPARAM>(row.capacity), reinterpret_cast<LPARAM>(buf)}},
            "GetSongTitle");
    }

    // No title window, or one that has gone: WM_GETTEXT fails and the empty string stays.
    for (bool handed : {false, true}) {
        Answer(kGetTitleWindow, handed ? reinterpret_cast<LRESULT>(kTitleWnd) : 0);
        world().titleWindowAlive = !handed;
        char buf[16] = "stale";
        EXPECT_EQ(d().GetSongTitle(ctx, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, "");
        ExpectMessages(
            world(),
            {Cmd(kGetTitleWindow),
             {handed ? kTitleWnd : nullptr, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)}},
            "GetSongTitle without a title window");
    }
}

// The W form asks for the title window as the A form does, then sends WM_GETTEXT to it through
// SendMessageW with the capacity in units.
TEST_P(Nerine, WideTitleFromTheTitleWindow) {
    world().titleTextW = L"\u041d\u0430\u0434\u044f - \u6e2f";
    world().captionW = L"Nerine - wrong window";
    Answer(kGetTitleWindow, reinterpret_cast<LRESULT>(kTitleWnd));
    // Capacities count wchar_t units, not bytes: 5 yields four characters and the terminator,
    // although the buffer is 64 units long.
    struct {
        int capacity;
        std::wstring title;
    } rows[] = {{64, world().titleTextW}, {5, L"\u041d\u0430\u0434\u044f"}, {1, L""}};
    for (auto& row : rows) {
        wchar_t buf[64];
        wmemset(buf, L'#', 64);
        EXPECT_EQ(d().GetSongTitleW(ctx, buf, row.capacity), static_cast<int>(row.title.size()));
        EXPECT_EQ(std::wstring(buf), row.title);
        ExpectMessages(world(),
                       {Cmd(kGetTitleWindow),
                        {kTitleWnd, WM_GETTEXT, static_cast<WPARAM>(row.capacity),
                         reinterpret_cast<LPARAM>(buf), false, true}},
                       "GetSongTitleW");
    }
    for (bool handed : {false, true}) {
        Answer(kGetTitleWindow, handed ? reinterpret_cast<LRESULT>(kTitleWnd) : 0);
        world().titleWindowAlive = !handed;
        // Passed as 16 units; sizeof would give the byte count, which is larger. The stale text
        // must be replaced by an empty string even though the send fails.
        wchar_t buf[16] = L"stale";
        EXPECT_EQ(d().GetSongTitleW(ctx, buf, 16), 0);
        EXPECT_EQ(buf[0], 0);
        ExpectMessages(
            world(),
            {Cmd(kGetTitleWindow),
             {handed ? kTitleWnd : nullptr, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(buf), false, true}},
            "GetSongTitleW without a title window");
    }
}

// Eject sends the player no message. Its whole effect is the one SetForegroundWindow call, and the
// log must end with the thread input call that undoes the attachment.
TEST_P(Nerine, EjectOnlyBringsThePlayerToTheFront) {
    EXPECT_EQ(d().Eject(ctx), 0);
    EXPECT_EQ(world().Count("SetForegroundWindow"), 1);
    // back() on an empty log is undefined, so this check has to stop the test first.
    ASSERT_FALSE(world().log.empty());
    EXPECT_EQ(world().log.back().fn, "AttachThreadInput") << "nothing after the detach";
    ExpectMessages(world(), {}, "no eject command is sent or posted");
}

// One function behind both export names; it looks at nothing and answers 0.
TEST_P(Nerine, NoOptions) {
    EXPECT_EQ(d().Proc("GetPlayerOptions"), d().Proc("SetPlayerOptions"));
    for (bool present : {true, false}) {
        world().present = present;
        for (int option : {0, int{PLAYER_OPTION_REPEAT}, int{PLAYER_OPTION_SHUFFLE}, 3}) {
            int value = 4321;
            EXPECT_EQ(d().GetPlayerOptions(ctx, option, &value), 0);
            EXPECT_EQ(value, 4321);
            EXPECT_EQ(d().SetPlayerOptions(ctx, option, 1), 0);
        }
    }
    EXPECT_TRUE(world().log.empty()) << "no lookup, no message";
}

// Eight exports do not test the lookup: they send to the null handle and read its 0 as the answer.
TEST_P(Nerine, WithoutThePlayer) {
    world().present = false;
    EXPECT_EQ(d().isPlayerOpened(ctx), 0);
    EXPECT_EQ(d().isPaused(ctx), 1);
    EXPECT_EQ(d().PlayPause(ctx), 0);
    EXPECT_EQ(d().Stop(ctx), 0);
    EXPECT_EQ(d().NextTrack(ctx), 0);
    EXPECT_EQ(d().PrevTrack(ctx), 0);
    EXPECT_EQ(d().GetVolume(ctx), 0);
    EXPECT_EQ(d().GetPlaybackPos(ctx), 0);
    EXPECT_EQ(d().GetTrackLen(ctx), 0);
    ExpectMessages(world(),
                   {Cmd(kGetState, 0, nullptr), Cmd(kGetState, 0, nullptr), Cmd(kPlay, 0, nullptr),
                    Cmd(kStop, 0, nullptr), Cmd(kNext, 0, nullptr), Cmd(kPrev, 0, nullptr),
                    Cmd(kGetVolume, 0, nullptr), Cmd(kGetState, 0, nullptr), Cmd(kGetState, 0, nullptr)},
                   "sends to the null handle");

    // These test the lookup and send nothing at all.
    EXPECT_EQ(d().ClosePlayer(ctx), 0);
    EXPECT_EQ(d().SetVolume(ctx, 100), 0);
    EXPECT_EQ(d().Eject(ctx), 0);
    // Starts with old text because the export must clear the buffer even when it finds no window.
    char title[16] = "stale";
    EXPECT_EQ(d().GetSongTitle(ctx, title, sizeof title), 0);
    EXPECT_STREQ(title, "");
    ExpectMessages(world(), {}, "nothing without the window");
}

// The window closes right after the lookup: every send of the call then reads 0.
TEST_P(Nerine, WindowClosingAfterTheLookup) {
    // A live window would answer 1 to everything. For the times, 1 ms also comes to 0 seconds, so
    // the message list is what proves the case: a state read as 1 would be followed by further
    // queries.
    world().reply = [](UINT, WPARAM, LPARAM) -> LRESULT { return 1; };  // playing, 1 ms, ...
    for (auto& call : std::vector<std::function<int()>>{[&] { return d().GetTrackLen(ctx); },
                                                        [&] { return d().GetPlaybackPos(ctx); }}) {
        world().present = true;
        // Allows a single successful lookup. It is set again before each call, because the call
        // before has used it up.
        world().lookupsLeft = 1;
        EXPECT_EQ(call(), 0);
        ExpectMessages(world(), {Cmd(kGetState)}, "the failed state query reads as stopped");
    }
    world().present = true;
    world().lookupsLeft = 1;
    // Tells the two cases apart by its result: a live window's state 1 would give 0.
    EXPECT_EQ(d().isPaused(ctx), 1);
    // Drops the isPaused messages, which are not compared here, so that the list below holds those
    // of PlayPause only.
    world().Clear();
    world().present = true;
    world().lookupsLeft = 1;
    EXPECT_EQ(d().PlayPause(ctx), 0);
    ExpectMessages(world(), {Cmd(kGetState), Cmd(kPlay)}, "state 0 after the window closed");
}

}  // namespace
