// Every driver of Winamp's protocol (kestrel's, for Winamp 2.x) against a scripted Winamp: commands,
// queries, the caption cut and the answers without a window. Instantiated for each winamp-window row
// of the driver table, under its own window class.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <string>

#include "recorder.h"
#include "rows.h"

namespace {

constexpr UINT kQueryMsg = WM_USER;

class Kestrel : public RecordedDriverTest, public ::testing::WithParamInterface<DriverInfo> {
  protected:
    Kestrel() : RecordedDriverTest(GetParam().name, GetParam().windowClass) {}
    std::string TitleOf(const std::string& caption) {
        world().caption = caption;
        char buf[4096];
        memset(buf, '#', sizeof buf);
        d().GetSongTitle(ctx, buf, sizeof buf);
        return buf;
    }
    std::wstring TitleOfW(const std::wstring& caption) {
        world().captionW = caption;
        wchar_t buf[4096];
        wmemset(buf, L'#', 4096);
        d().GetSongTitleW(ctx, buf, 4096);
        return buf;
    }
};

// An ANSI text read as Latin-1, unit by unit: the wide caption a row of the A table stands for.
std::wstring Widened(const std::string& s) {
    std::wstring w;
    for (char c : s) w += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

INSTANTIATE_TEST_SUITE_P(WinampWindow, Kestrel, ::testing::ValuesIn(RowsOf(Protocol::WinampWindow)), RowName);

Sent Query(LPARAM id, WPARAM datum = 0, HWND to = kPlayerWnd) {
    return {to, kQueryMsg, datum, id};
}
Sent Command(WPARAM id, HWND to = kPlayerWnd) {
    return {to, WM_COMMAND, id, 0};
}

// Each row: the play state Winamp reports, what isPaused says, which command PlayPause sends.
TEST_P(Kestrel, PlayStateDecidesPauseAndPlay) {
    struct {
        int state;
        int paused;
        WPARAM command;
    } rows[] = {{1, 0, 40046}, {3, 1, 40046}, {0, 1, 40045}, {2, 1, 40045}, {-1, 1, 40045}};
    for (auto& row : rows) {
        world().reply = [&](UINT m, WPARAM, LPARAM l) -> LRESULT {
            if (m == kQueryMsg && l == 104) return row.state;
            return m == WM_COMMAND ? 77 : 0;
        };
        EXPECT_EQ(d().isPaused(ctx), row.paused) << "state " << row.state;
        ExpectMessages(world(), {Query(104)}, "isPaused");
        EXPECT_EQ(d().PlayPause(ctx), 77) << "PlayPause returns the command's result";
        ExpectMessages(world(), {Query(104), Command(row.command)}, "PlayPause");
        EXPECT_EQ(world().Count("FindWindowA"), 0);
    }
}

TEST_P(Kestrel, CommandsReturnTheSendResult) {
    struct {
        const char* what;
        std::function<int()> call;
        Sent sent;
    } rows[] = {
        {"ClosePlayer", [&] { return d().ClosePlayer(ctx); }, Command(40001)},
        {"Stop", [&] { return d().Stop(ctx); }, Command(40047)},
        {"NextTrack", [&] { return d().NextTrack(ctx); }, Command(40048)},
        {"PrevTrack", [&] { return d().PrevTrack(ctx); }, Command(40044)},
        {"SetVolume 200", [&] { return d().SetVolume(ctx, 200); }, Query(122, 200)},
        {"SetVolume 300, unclamped", [&] { return d().SetVolume(ctx, 300); }, Query(122, 300)},
    };
    world().reply = [](UINT m, WPARAM w, LPARAM) -> LRESULT { return static_cast<int>(m + w); };
    for (auto& row : rows) {
        EXPECT_EQ(row.call(), static_cast<int>(row.sent.msg + row.sent.wp)) << row.what;
        ExpectMessages(world(), {row.sent}, row.what);
    }
}

TEST_P(Kestrel, TimesPassNegativeAnswersThrough) {
    struct {
        LRESULT answer;
        int position;  // from milliseconds
        int length;    // already seconds
    } rows[] = {{1999, 1, 1999}, {999, 0, 999}, {1000, 1, 1000},
                {0, 0, 0},       {-1, -1, -1},  {-5000, -5000, -5000}};
    for (auto& row : rows) {
        world().reply = [&](UINT m, WPARAM, LPARAM l) -> LRESULT {
            return m == kQueryMsg && l == 105 ? row.answer : 0;
        };
        EXPECT_EQ(d().GetPlaybackPos(ctx), row.position) << row.answer;
        ExpectMessages(world(), {Query(105, 0)}, "GetPlaybackPos");
        EXPECT_EQ(d().GetTrackLen(ctx), row.length) << row.answer;
        ExpectMessages(world(), {Query(105, 1)}, "GetTrackLen");
    }
}

TEST_P(Kestrel, VolumeCannotBeRead) {
    d().SetVolume(ctx, 200);
    world().Clear();
    EXPECT_EQ(d().GetVolume(ctx), -1);
    world().present = false;
    EXPECT_EQ(d().GetVolume(ctx), -1);
    EXPECT_TRUE(world().log.empty()) << "no lookup, no message";
}

TEST_P(Kestrel, OptionsThroughThePointer) {
    world().Answer(kQueryMsg, 0, 251, 1);  // repeat on
    world().Answer(kQueryMsg, 0, 250, 0);  // shuffle off
    int value = -7;
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, &value), 1);
    EXPECT_EQ(value, 0);
    ExpectMessages(world(), {Query(251), Query(250)}, "GetPlayerOptions");

    world().Answer(kQueryMsg, 0, 251, 5);  // stored as answered, not reduced to 0 or 1
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 1);
    EXPECT_EQ(value, 5);
    world().Clear();
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, nullptr), 0) << "a null pointer stores nothing";

    EXPECT_EQ(d().SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1), 1);
    EXPECT_EQ(d().SetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, 0), 1);
    EXPECT_EQ(d().SetPlayerOptions(ctx, 3, 1), 0);
    ExpectMessages(world(), {Query(252, 1), Query(253, 0)}, "SetPlayerOptions");
    EXPECT_EQ(world().Count("FindWindowA"), 0) << "option 3 looks nothing up";
}

TEST_P(Kestrel, EjectPostsOpenFilesToTheFirstLookup) {
    EXPECT_NE(d().Eject(ctx), 0);
    EXPECT_EQ(world().Count("FindWindowA"), 2);
    ASSERT_FALSE(world().log.empty());
    EXPECT_EQ(world().log.back().fn, "PostMessageA");
    ExpectMessages(world(), {{kPlayerWnd, WM_COMMAND, 40029, 0, true}}, "Eject");
}

// Without Winamp most exports still send, to the null handle, and read the resulting 0 as the answer.
TEST_P(Kestrel, WithoutWinamp) {
    world().present = false;
    EXPECT_EQ(d().isPlayerOpened(ctx), 0);
    EXPECT_EQ(d().isPaused(ctx), 1);
    EXPECT_EQ(d().GetPlaybackPos(ctx), 0);
    EXPECT_EQ(d().GetTrackLen(ctx), 0);
    EXPECT_EQ(d().PlayPause(ctx), 0);
    EXPECT_EQ(d().Stop(ctx), 0);
    ExpectMessages(world(),
                   {Query(104, 0, nullptr), Query(105, 0, nullptr), Query(105, 1, nullptr),
                    Query(104, 0, nullptr), Command(40045, nullptr), Command(40047, nullptr)},
                   "sends to the null handle");
    int value = 9;
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(d().SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1), 1);
    world().Clear();
    // These test the lookup and send nothing at all.
    EXPECT_EQ(d().ClosePlayer(ctx), 0);
    EXPECT_EQ(d().SetVolume(ctx, 100), 0);
    EXPECT_EQ(d().Eject(ctx), 0);
    char title[16] = "stale";
    d().GetSongTitle(ctx, title, sizeof title);
    EXPECT_STREQ(title, "");
    ExpectMessages(world(), {}, "nothing without the window");
    EXPECT_EQ(world().Count("GetWindowTextA"), 0);
}

TEST_P(Kestrel, WindowClosingAfterTheLookup) {
    world().reply = [](UINT, WPARAM, LPARAM) -> LRESULT { return 1; };  // would be "playing"
    world().lookupsLeft = 1;
    EXPECT_EQ(d().isPaused(ctx), 1) << "the failed send reads as state 0";
    world().present = true;
    world().lookupsLeft = 1;
    char title[16] = "stale";
    world().caption = "Song - Winamp";
    d().GetSongTitle(ctx, title, sizeof title);
    EXPECT_STREQ(title, "") << "an unreadable caption counts as empty";
    world().present = true;
    world().lookupsLeft = 1;
    world().captionW = L"Song - Winamp";
    wchar_t wide[16] = L"stale";
    EXPECT_EQ(d().GetSongTitleW(ctx, wide, 16), 0);
    EXPECT_EQ(wide[0], 0) << "in either form";
}

TEST_P(Kestrel, TitleCutFromTheCaption) {
    struct {
        const char* caption;
        const char* title;
    } rows[] = {
        {"12. Artist - Song - Winamp", "12. Artist - Song"},
        {"Artist - Song - Winamp [Paused]", "Artist - Song"},
        {"Song   - WINAMP", "Song"},
        {"Song- Winamp", "Song"},
        {"A - Winamp B - Winamp X", "A - Winamp B"},
        {"- Winamp", ""},
        {"Winamp 2.91", ""},
        {"Song", ""},
        {"   - Winamp", ""},
        {"", ""},
        {"- Winam", ""},
        {"Song\t- Winamp", "Song\t"},
        {"Song - wInAmP", "Song"},
        {"x- Winamp", "x"},
        {"\xC4rger - \xDC\x62\x65r - Winamp", "\xC4rger - \xDC\x62\x65r"},  // ANSI bytes above 127 pass
        {"Song -Winamp", ""},
    };
    for (auto& row : rows) EXPECT_EQ(TitleOf(row.caption), row.title) << '"' << row.caption << '"';
    // The W form cuts the wide caption by the same rule.
    for (auto& row : rows)
        EXPECT_EQ(TitleOfW(Widened(row.caption)), Widened(row.title)) << "W: \"" << row.caption << '"';
    ExpectMessages(world(), {}, "the caption is read, no message is sent");
}

// Text outside every ANSI code page comes through the W form whole; only a to z fold, so a marker
// spelt with other letters is no marker.
TEST_P(Kestrel, WideCaptionOutsideTheCodePage) {
    struct {
        std::wstring caption;
        std::wstring title;
    } rows[] = {
        {L"\u0158\u00edjen \u0151 - \u041f\u0451\u0442\u0440 - Winamp",
         L"\u0158\u00edjen \u0151 - \u041f\u0451\u0442\u0440"},
        {L"\u6771\u4eac \xD83C\xDFB5   - WINAMP [Paused]", L"\u6771\u4eac \xD83C\xDFB5"},
        {L"Song - W\u0130NAMP", L""},    // a capital I with a dot is not an I
        {L"Song - \xFF37inamp", L""},    // nor is a full-width W a W
        {L"\u3000- Winamp", L"\u3000"},  // only the space 32 is stepped over
    };
    for (auto& row : rows) EXPECT_EQ(TitleOfW(row.caption), row.title);
    ASSERT_FALSE(world().log.empty());
    EXPECT_EQ(world().log.back().fn, "GetWindowTextW");
    EXPECT_EQ(world().log.back().arg[2], 2048u) << "read into a working buffer of 2048 units";
}

TEST_P(Kestrel, LongCaptionIsCutToTheWorkingBuffer) {
    // The marker beyond character 2047 is out of reach; one that ends exactly at 2047 is found.
    std::string song(2039, 's');
    EXPECT_EQ(TitleOf(song + "- Winamp"), song);
    EXPECT_EQ(TitleOf(song + "x- Winamp"), "");
    ASSERT_FALSE(world().log.empty());
    EXPECT_EQ(world().log.back().arg[2], 2048u) << "read into a 2048-byte buffer";
}

TEST_P(Kestrel, TitleIsCutToTheCapacityAndZeroFilled) {
    world().caption = "Artist - Winamp";
    struct {
        int capacity;
        const char* bytes;  // what the buffer holds afterwards, up to the capacity
        int length;
    } rows[] = {{5, "Arti\0", 5}, {10, "Artist\0\0\0\0", 10}, {1, "\0", 1}, {7, "Artist\0", 7}};
    for (auto& row : rows) {
        char buf[16];
        memset(buf, '#', sizeof buf);
        d().GetSongTitle(ctx, buf, row.capacity);
        EXPECT_EQ(memcmp(buf, row.bytes, row.length), 0) << "capacity " << row.capacity;
        EXPECT_EQ(buf[row.capacity], '#') << "nothing beyond the capacity";
    }
    // The W form fills with zero units the same way; a pair cut at the end is dropped to a zero.
    world().captionW = L"Artist - Winamp";
    for (auto& row : rows) {
        wchar_t buf[16];
        wmemset(buf, L'#', 16);
        d().GetSongTitleW(ctx, buf, row.capacity);
        EXPECT_EQ(std::wstring(buf, row.length), Widened(std::string(row.bytes, row.length)))
            << "W, capacity " << row.capacity;
        EXPECT_EQ(buf[row.capacity], L'#') << "nothing beyond the capacity";
    }
    world().captionW = L"Ar\xD83C\xDFB5ist - Winamp";
    wchar_t buf[8];
    wmemset(buf, L'#', 8);
    EXPECT_EQ(d().GetSongTitleW(ctx, buf, 4), 2);
    EXPECT_EQ(std::wstring(buf, 5), std::wstring(L"Ar\0\0#", 5));
}

}  // namespace
