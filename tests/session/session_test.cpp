// A media-session driver against the stand-in of the service (tools/sessionstand, registered in the
// prefix by this directory's fixture) and the simulated session player in another process: what the
// driver reads comes from that process's session, through Wine's RoGetActivationFactory, the
// stand-in's asynchronous operations and the player's window, as a host's calls go on Windows.
//
// The service's script (late, never, errors, a session that vanishes or is killed mid-call, null
// values, hostile titles) is the player's --session-* options.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "child_process.h"
#include "driver.h"
#include "model.h"
#include "paths.h"
#include "session_protocol.h"
#include "sim_process.h"

#ifndef SESSION_DRIVER
#error "SESSION_DRIVER names the driver under test"
#endif

namespace {

constexpr char kBaseOptions[] = "--player tern --lifetime 120 ";
constexpr wchar_t kUntouched = 0xBEEF;

HWND SessionWindow() {
    return FindWindowA(sim::kSessionClass, nullptr);
}

double Seconds() {
    return static_cast<double>(GetTickCount64()) / 1000.0;
}

// The simulated session player, started directly with its script; closed (or ended) at the end.
class SessionPlayer {
  public:
    ~SessionPlayer() { Close(); }
    bool Start(const std::string& options) {
        if (SessionWindow()) return false;  // a stray from an earlier test
        startedBefore_ = Seconds();
        bool ok = process_.Start(DistPath("simplayer.exe"), kBaseOptions + options) &&
                  process_.WaitWindow(sim::kSessionClass) != nullptr;
        startedAfter_ = Seconds();
        return ok;
    }
    bool Adopt() { return process_.Adopt(SessionWindow()); }
    void Kill() { process_.Kill(); }
    void Close() {
        if (process_.started()) process_.Close(SessionWindow());
        WaitUntil([] { return !SessionWindow(); });
    }
    // When the player took its first snapshot, at the earliest and at the latest.
    double startedBefore() const { return startedBefore_; }
    double startedAfter() const { return startedAfter_; }

  private:
    SimProcess process_;
    double startedBefore_ = 0, startedAfter_ = 0;
};

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d.ok());
        ctx = d.InitPlayer();
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(SessionWindow(), nullptr) << "a simulated session from an earlier test";
    }
    void TearDown() override {
        if (ctx) d.DestroyPlayer(ctx);
        player.Close();
    }

    // Starts the player and waits until the driver sees its session.
    ::testing::AssertionResult Start(const std::string& options) {
        if (!player.Start(options)) return ::testing::AssertionFailure() << "the player did not start";
        if (!WaitUntil([&] { return d.isPlayerOpened(ctx) == 1; }, 10000))
            return ::testing::AssertionFailure() << "the driver does not see the session";
        return ::testing::AssertionSuccess();
    }

    std::string Title(int capacity = 512) const {
        std::string buffer(static_cast<size_t>(capacity) + 4, '\x7f');
        d.GetSongTitle(ctx, buffer.data(), capacity);
        EXPECT_EQ(buffer.substr(static_cast<size_t>(capacity)), std::string(4, '\x7f'))
            << "written past the capacity";
        return buffer.substr(0, buffer.find('\0'));
    }
    std::wstring TitleW(int capacity = 512) const {
        std::wstring buffer(static_cast<size_t>(capacity) + 4, kUntouched);
        d.GetSongTitleW(ctx, buffer.data(), capacity);
        EXPECT_EQ(buffer.substr(static_cast<size_t>(capacity)), std::wstring(4, kUntouched))
            << "written past the capacity";
        size_t end = buffer.find(L'\0');
        EXPECT_LT(end, static_cast<size_t>(capacity)) << "not terminated within the capacity";
        return buffer.substr(0, std::min(end, buffer.size()));
    }

    Driver d{SESSION_DRIVER};
    PlayerContext* ctx = nullptr;
    SessionPlayer player;
};

// The title of a track as the session gives it: "Artist - Title".
std::wstring Track(const sim::Track* playlist, int track) {
    return WideOf(playlist[track].name);
}

// What the system's ANSI conversion makes of a title, as the A form must give it.
std::string Ansi(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

TEST_F(SessionTest, WithoutASessionNothingRuns) {
    char name[64] = "x", exe[64] = "x";
    d.GetPlayerName(name, 0);
    d.GetEXE(exe, 0);
    EXPECT_STREQ(name, "System media session");
    EXPECT_STREQ(exe, "");
    EXPECT_EQ(d.isPlayerOpened(ctx), 0);
    EXPECT_EQ(Title(), "");
    EXPECT_EQ(TitleW(), L"");
    EXPECT_EQ(d.GetPlaybackPos(ctx), 0);
    EXPECT_EQ(d.GetTrackLen(ctx), 0);
    EXPECT_EQ(d.isPaused(ctx), 0);
    EXPECT_EQ(d.GetVolume(ctx), -1);
    int value = -7;
    EXPECT_EQ(d.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 0);
    EXPECT_EQ(d.SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1), 0);
}

// StartPlayer launches the path while no session is current; the options reach the player through
// the environment it inherits.
TEST_F(SessionTest, StartPlayerLaunchesTheSessionPlayer) {
    ASSERT_EQ(d.isPlayerOpened(ctx), 0);
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS",
                            (std::string(kBaseOptions) + "--frozen --position 42").c_str());
    d.StartPlayer(ctx, DistPath("simplayer.exe").c_str());
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);
    ASSERT_TRUE(WaitUntil([&] { return d.isPlayerOpened(ctx) == 1; }, 10000));
    ASSERT_TRUE(player.Adopt());
    EXPECT_EQ(TitleW(), Track(sim::kPlaylist, 0));
    EXPECT_EQ(d.GetPlaybackPos(ctx), 42);
    EXPECT_EQ(d.GetTrackLen(ctx), sim::kPlaylist[0].seconds);
    EXPECT_EQ(d.isPaused(ctx), 0);
    // The session goes with its player, and the driver sees it at the next call.
    player.Close();
    EXPECT_TRUE(WaitUntil([&] { return d.isPlayerOpened(ctx) == 0; }, 5000));
    EXPECT_EQ(TitleW(), L"");
}

// "Artist - Title" when both are known, else the title; the W form whole, the A form as the ANSI
// conversion gives it.
TEST_F(SessionTest, TitleIsArtistAndTitleOrTheTitle) {
    struct Case {
        const char* options;
        std::wstring expected;
    };
    const Case cases[] = {
        {"", Track(sim::kPlaylist, 0)},
        {"--track 3", Track(sim::kPlaylist, 2)},
        {"--session-title title-only", L"Harbour Lights"},
        {"--session-title empty", L""},
        {"--playlist unicode", Track(sim::kUnicodePlaylist, 0)},
        {"--playlist unicode --track 4", Track(sim::kUnicodePlaylist, 3)},
        {"--session-title surrogate", L"Nadia Vell - Lone \xD83C surrogate \xDFB5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_TRUE(Start(c.options));
        EXPECT_EQ(TitleW(), c.expected);
        EXPECT_EQ(Title(), Ansi(c.expected));
        player.Close();
    }
}

// Capacity in units; a character beyond the BMP is whole or left out, never half of it.
TEST_F(SessionTest, WideTitleIsCutAtWholeCharacters) {
    ASSERT_TRUE(Start("--playlist unicode --track 4"));
    const std::wstring whole = Track(sim::kUnicodePlaylist, 3);
    const size_t pair = whole.find(L'\xD83C');
    ASSERT_NE(pair, std::wstring::npos);
    struct Case {
        size_t capacity, units;
    };
    const Case cases[] = {
        {1, 0}, {pair + 1, pair}, {pair + 2, pair}, {pair + 3, pair + 2}, {whole.size() + 1, whole.size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity);
        EXPECT_EQ(TitleW(static_cast<int>(c.capacity)), whole.substr(0, c.units));
    }
    EXPECT_EQ(Title(8), Ansi(whole).substr(0, 7));
}

TEST_F(SessionTest, HugeTitleIsReadWholeOrCut) {
    ASSERT_TRUE(Start("--session-title huge"));
    std::wstring whole = TitleW(70000);
    EXPECT_EQ(whole.size(), 65536u);
    EXPECT_EQ(whole.substr(0, 6), L"Huge x");
    EXPECT_EQ(TitleW(100), whole.substr(0, 99));
    EXPECT_EQ(Title(512), std::string("Huge ") + std::string(506, 'x'));
}

// The position is the snapshot advanced by the time since it was taken, times the rate, while
// playing; clamped to the length. The bounds come from this test's own clock around the snapshot
// (taken while the player starts) and around the read, so they hold however slow the machine is.
TEST_F(SessionTest, PositionIsTheSnapshotAdvancedWhilePlaying) {
    struct Case {
        const char* options;
        int track;
        double start, rate;  // rate 0: the position stands
        DWORD waitMs;
    };
    const Case cases[] = {
        {"--position 10", 0, 10, 1, 1500},
        {"--position 10 --session-nulls 1", 0, 10, 1, 1500},  // a null rate is 1.0
        {"--position 10 --session-rate 2", 0, 10, 2, 1500},
        {"--frozen --position 42", 0, 42, 0, 1200},
        {"--state paused --position 30", 0, 30, 0, 1200},
        {"--frozen --session-snapshot once --track 4 --position 165", 3, 165, 1, 2500},  // past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_TRUE(Start(c.options));
        Sleep(c.waitMs);
        int length = sim::kPlaylist[c.track].seconds;
        double before = Seconds();
        int position = d.GetPlaybackPos(ctx);
        double after = Seconds();
        double low = c.start + c.rate * std::max(0.0, before - player.startedAfter());
        double high = c.start + c.rate * (after - player.startedBefore());
        EXPECT_GE(position, static_cast<int>(std::floor(std::min<double>(low, length))));
        EXPECT_LE(position, static_cast<int>(std::floor(std::min<double>(high, length))));
        EXPECT_EQ(d.GetTrackLen(ctx), length);
        player.Close();
    }
}

// PlayPause toggles, or plays and pauses by the status where the session does not offer a toggle;
// Stop, NextTrack and PrevTrack as their names say. The player's state is the judge.
TEST_F(SessionTest, CommandsSteerTheSession) {
    for (const char* options : {"--frozen", "--frozen --session-disable toggle"}) {
        SCOPED_TRACE(options);
        ASSERT_TRUE(Start(options));
        d.PlayPause(ctx);
        EXPECT_TRUE(WaitUntil([&] { return d.isPaused(ctx) == 1; }));
        d.PlayPause(ctx);
        EXPECT_TRUE(WaitUntil([&] { return d.isPaused(ctx) == 0; }));
        d.NextTrack(ctx);
        EXPECT_TRUE(WaitUntil([&] { return TitleW() == Track(sim::kPlaylist, 1); }));
        d.PrevTrack(ctx);
        d.PrevTrack(ctx);
        EXPECT_TRUE(WaitUntil([&] { return TitleW() == Track(sim::kPlaylist, 3); }));
        d.Stop(ctx);
        EXPECT_TRUE(WaitUntil([&] { return d.GetPlaybackPos(ctx) == 0; }));
        EXPECT_EQ(d.isPaused(ctx), 0);  // stopped is not paused
        // A stopped session plays again, and then pauses.
        d.PlayPause(ctx);
        Sleep(300);
        d.PlayPause(ctx);
        EXPECT_TRUE(WaitUntil([&] { return d.isPaused(ctx) == 1; }));
        player.Close();
    }
}

// Options through the pointer: repeat is the auto-repeat mode (not None), shuffle the shuffle state;
// a value the session does not give reads 0 with the result 0; a set answers 1 when the session
// accepted it.
TEST_F(SessionTest, OptionsGoThroughThePointer) {
    ASSERT_TRUE(Start("--repeat 1"));
    struct Step {
        int option, value;  // option 0: read only
        int setResult, repeat, shuffle;
    };
    const Step steps[] = {
        {0, 0, 0, 1, 0},
        {PLAYER_OPTION_SHUFFLE, 1, 1, 1, 1},
        {PLAYER_OPTION_REPEAT, 0, 1, 0, 1},
        {PLAYER_OPTION_REPEAT, 1, 1, 1, 1},
        {PLAYER_OPTION_SHUFFLE, 0, 1, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "set " << s.option << " to " << s.value);
        if (s.option) {
            EXPECT_EQ(d.SetPlayerOptions(ctx, s.option, s.value), s.setResult);
        }
        int repeat = -7, shuffle = -7;
        EXPECT_TRUE(WaitUntil([&] {
            return d.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &repeat) == 1 &&
                   d.GetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, &shuffle) == 1 && repeat == s.repeat &&
                   shuffle == s.shuffle;
        }));
        EXPECT_EQ(repeat, s.repeat);
        EXPECT_EQ(shuffle, s.shuffle);
    }
    int value = -7;
    EXPECT_EQ(d.GetPlayerOptions(ctx, 3, &value), 0);
    player.Close();

    // Unknown: the application does not say.
    ASSERT_TRUE(Start("--session-nulls 1"));
    for (int option : {PLAYER_OPTION_REPEAT, PLAYER_OPTION_SHUFFLE}) {
        value = -7;
        EXPECT_EQ(d.GetPlayerOptions(ctx, option, &value), 0) << option;
        EXPECT_EQ(value, 0) << option;
    }
    player.Close();

    // Refused: the session does not offer the change.
    ASSERT_TRUE(Start("--session-disable repeat,shuffle"));
    EXPECT_EQ(d.SetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, 1), 0);
    EXPECT_EQ(d.SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1), 0);
    EXPECT_EQ(d.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), 1);
    EXPECT_EQ(value, 0);
}

// The service has no volume, and a session is not the driver's to close or eject.
TEST_F(SessionTest, VolumeEjectAndCloseLeaveTheSessionAlone) {
    ASSERT_TRUE(Start("--frozen --track 2"));
    EXPECT_EQ(d.GetVolume(ctx), -1);
    d.SetVolume(ctx, 100);
    d.Eject(ctx);
    d.ClosePlayer(ctx);
    Sleep(300);
    EXPECT_NE(SessionWindow(), nullptr);
    EXPECT_EQ(d.isPlayerOpened(ctx), 1);
    EXPECT_EQ(d.isPaused(ctx), 0);
    EXPECT_EQ(TitleW(), Track(sim::kPlaylist, 1));
    EXPECT_EQ(d.GetVolume(ctx), -1);
}

// A service that answers late, never, with an error, or from a session that has gone: every export
// returns, and answers "not running" or the empty title, or does nothing. The slowest export of
// each script is reported (not asserted: the bench and the driver's own timing report watch speed).
TEST_F(SessionTest, HostileServiceAnswersNothingOrNotRunning) {
    struct Case {
        const char* options;
        // -1: either (the session is listed but cannot be read, or the manager came before the
        // script: the process's manager is asked for once and kept)
        int opened;
        bool titled;
    };
    const Case cases[] = {
        {"--session-answer never", -1, false},
        {"--session-answer error", -1, false},
        {"--session-answer fail", -1, false},
        {"--session-answer never --session-scope properties", 1, false},
        {"--session-answer late --session-delay 4000 --session-scope properties", 1, false},
        {"--session-answer late --session-delay 150 --session-scope properties", 1, true},
        {"--session-answer error --session-error 0x80070005 --session-scope properties", 1, false},
        {"--session-answer fail --session-scope properties", 1, false},
        {"--session-answer sync", 1, true},
        {"--session-vanish 1", -1, false},
        {"--session-block 4000", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_TRUE(player.Start(std::string("--frozen --position 42 ") + c.options));
        PlayerContext* x = d.InitPlayer();
        ASSERT_NE(x, nullptr);
        double slowest = 0;
        auto timed = [&](auto call) {
            double t = Seconds();
            call();
            slowest = std::max(slowest, Seconds() - t);
        };
        int opened = -2, position = -2;
        wchar_t title[64] = L"x";
        timed([&] { opened = d.isPlayerOpened(x); });
        timed([&] { d.GetSongTitleW(x, title, 64); });
        timed([&] { position = d.GetPlaybackPos(x); });
        if (c.opened >= 0) {
            EXPECT_EQ(opened, c.opened);
        }
        EXPECT_EQ(std::wstring(title), c.titled ? Track(sim::kPlaylist, 0) : L"");
        if (!c.titled) {
            EXPECT_TRUE(position == 0 || position == 42) << position;
        }
        int value = -7;
        timed([&] { d.GetPlayerOptions(x, PLAYER_OPTION_REPEAT, &value); });
        timed([&] { d.isPaused(x); });
        timed([&] { d.GetTrackLen(x); });
        timed([&] { d.PlayPause(x); });
        timed([&] { d.NextTrack(x); });
        timed([&] { d.SetPlayerOptions(x, PLAYER_OPTION_SHUFFLE, 1); });
        // Destroyed with its operations still pending.
        timed([&] { d.DestroyPlayer(x); });
        RecordProperty(std::string("slowest_ms ") + c.options, static_cast<int>(slowest * 1000));
        printf("[ script   ] %-75s slowest export %4.0f ms\n", c.options, slowest * 1000);
        player.Close();
    }
    // Late completions arrive after their clients have gone: the process must live on unharmed.
    Sleep(4500);
    ASSERT_TRUE(Start("--frozen"));
    EXPECT_EQ(TitleW(), Track(sim::kPlaylist, 0));
}

// The player is killed while the driver waits for its answer; the driver answers the empty title,
// then "not running", and finds the next session at the next call.
TEST_F(SessionTest, SessionKilledMidCall) {
    ASSERT_TRUE(Start("--session-answer late --session-delay 1500 --session-scope properties"));
    std::atomic<bool> returned{false};
    std::wstring title = L"x";
    std::thread reader([&] {
        title = TitleW();
        returned = true;
    });
    Sleep(200);
    player.Kill();
    reader.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(title, L"");
    EXPECT_TRUE(WaitUntil([&] { return d.isPlayerOpened(ctx) == 0; }, 5000));
    ASSERT_TRUE(Start("--frozen --track 3"));
    EXPECT_EQ(TitleW(), Track(sim::kPlaylist, 2));
}

}  // namespace
