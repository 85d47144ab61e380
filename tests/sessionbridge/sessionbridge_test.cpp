// The shipped sessionbridge.exe against the service's stand-in (tools/sessionstand) and the simulated
// session player (simplayer --player tern): every window driver, in both forms, reads through the
// bridge what tern reads of the same session directly, and its commands reach the session; the
// windows follow the session; a silent service, a killed bridge, a second start, --quit, --status,
// --as, a real player's own window, and the notification area that Wine's null driver lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "driver.h"
#include "rows.h"
#include "session_protocol.h"
#include "sim_launch.h"
#include "sim_process.h"

namespace {

std::string Bridge() {
    return DistPath("sessionbridge.exe");
}

// The bridge's window of the class, or null: one of the bridge's process, so that a stray of another
// program does not count.
HWND BridgeWindow(const char* windowClass, const SimProcess& bridge) {
    // Goes on from the last window found, so a stray of the same class in front of the bridge's
    // own does not hide it.
    for (HWND w = FindWindowExA(nullptr, nullptr, windowClass, nullptr); w;
         w = FindWindowExA(nullptr, w, windowClass, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetProcessId(bridge.handle())) return w;
    }
    return nullptr;
}

bool AllWindows(const SimProcess& bridge, bool present, DWORD timeoutMs) {
    // With present set, every class must have its window; without it, none may. A single mismatch
    // fails the round and the poll goes on, so a half-finished change counts for neither.
    return WaitUntil(
        [&] {
            for (const DriverInfo& row : WindowRows())
                if ((BridgeWindow(row.windowClass, bridge) != nullptr) != present) return false;
            return true;
        },
        timeoutMs);
}

ChildRun RunBridge(const std::vector<std::string>& args) {
    ChildProcess::Options o;
    o.timeoutMs = 20000;
    return RunChild(Bridge(), args, o);
}

// The simulated session player: one session at a time.
class SessionPlayer {
  public:
    ~SessionPlayer() { Stop(); }
    bool Start(const std::string& script) {
        // Refuses to start beside an older session window, because WaitWindow could find that one
        // and take the new player for ready too early.
        if (FindWindowA(sim::kSessionClass, nullptr)) return false;
        return process_.Start(DistPath("simplayer.exe"), "--player tern --lifetime 120 --frozen " + script) &&
               process_.WaitWindow(sim::kSessionClass) != nullptr;
    }
    // May run more than once for a player: from the test, from TearDown and from the destructor.
    // The window is therefore looked up only if a process was started.
    void Stop() {
        if (process_.started()) process_.Close(FindWindowA(sim::kSessionClass, nullptr));
        process_.End();
    }

  private:
    SimProcess process_;
};

class SessionBridge : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tern.ok());
        // The drivers and this check find windows by class name, so one left over from an earlier
        // test would answer in place of the bridge.
        ASSERT_EQ(FindWindowW(L"sessionbridge control", nullptr), nullptr) << "a bridge from an earlier test";
        for (const DriverInfo& row : WindowRows())
            ASSERT_EQ(FindWindowA(row.windowClass, nullptr), nullptr)
                << "a stray window of " << row.windowClass;
        ctx = tern.InitPlayer();
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override {
        // Asks the bridge to quit first and ends the process only afterwards. A test may have
        // ended it already; --quit answers 0 with no bridge running, so asking again does no harm.
        if (bridge.started()) {
            RunBridge({"--quit"});
            bridge.WaitExit(5000);
            bridge.End();
        }
        player.Stop();
        if (ctx) tern.DestroyPlayer(ctx);
    }
    bool StartBridge(const std::string& args = "") {
        // The control window shows only that the bridge is up. The windows of the drivers' classes
        // come with a session, so the tests wait for those separately with AllWindows.
        return bridge.Start(Bridge(), "--no-tray " + args) &&
               WaitUntil([] { return FindWindowW(L"sessionbridge control", nullptr) != nullptr; }, 10000);
    }
    // tern's own read of the session: the one the bridge's answers are held to.
    bool TernSees(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
        return WaitUntil(done, timeoutMs);
    }

    Driver tern{"tern"};
    PlayerContext* ctx = nullptr;
    SessionPlayer player;
    SimProcess bridge;
};

struct Reads {
    std::wstring titleW;
    std::string title;
    int position, length, paused, repeat, shuffle;
};

// The option as the driver reads it, or -1 where its form reads none.
int ReadOption(Driver& d, PlayerContext* ctx, OptionForm form, int option) {
    int value = 7;
    // A refused read gives -2, not -1: callers skip -1 as not offered by the form, while -2 goes
    // on to the comparison and fails it.
    if (form == OptionForm::ThroughPointer) return d.GetPlayerOptions(ctx, option, &value) == 1 ? value : -2;
    if (form == OptionForm::RepeatAsResult && option == PLAYER_OPTION_REPEAT)
        return d.GetPlayerOptions(ctx, option, &value);
    return -1;
}

// Each text buffer starts empty, so a driver that writes nothing gives an empty title and not
// leftovers from the stack.
Reads Read(Driver& d, PlayerContext* ctx, OptionForm form) {
    Reads r;
    wchar_t w[512] = L"";
    char a[512] = "";
    d.GetSongTitleW(ctx, w, 512);
    d.GetSongTitle(ctx, a, sizeof a);
    r.titleW = w;
    r.title = a;
    r.position = d.GetPlaybackPos(ctx);
    r.length = d.GetTrackLen(ctx);
    r.paused = d.isPaused(ctx);
    r.repeat = ReadOption(d, ctx, form, PLAYER_OPTION_REPEAT);
    r.shuffle = ReadOption(d, ctx, form, PLAYER_OPTION_SHUFFLE);
    return r;
}

TEST_F(SessionBridge, EveryDriverReadsWhatTernReads) {
    // Started before any player, so the windows have to come and go with the sessions of the loop
    // below. The next test takes the opposite order.
    ASSERT_TRUE(StartBridge());
    struct Case {
        const char* script;
    };
    const Case cases[] = {
        {"--state playing --track 2 --position 42 --repeat 1 --shuffle 0"},
        {"--state paused --track 3 --position 17 --repeat 0 --shuffle 1 --playlist unicode"},
        {"--state playing --track 4 --position 99 --repeat 1 --shuffle 1 --playlist unicode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(player.Start(c.script));
        // The direct read is the yardstick for every row, so it must not be taken before tern sees
        // the session.
        ASSERT_TRUE(TernSees([&] { return tern.isPlayerOpened(ctx) == 1; }));
        ASSERT_TRUE(AllWindows(bridge, true, 5000)) << "a session brings the windows";
        // The bridge's snapshot follows within the view's freshness; wait for the title to agree.
        Reads direct = Read(tern, ctx, OptionForm::ThroughPointer);
        for (const DriverInfo& row : WindowRows()) {
            SCOPED_TRACE(row.name);
            Driver d(row.name);
            ASSERT_TRUE(d.ok());
            PlayerContext* dctx = d.InitPlayer();
            EXPECT_EQ(d.isPlayerOpened(dctx), 1);
            Reads r;
            // Reads everything anew on each round and keeps the last result in r, so after a
            // timeout the expectations below report what the driver really said. That is why the
            // wait's own result is dropped.
            WaitUntil([&] { return (r = Read(d, dctx, row.options)).titleW == direct.titleW; }, 3000);
            EXPECT_EQ(r.titleW, direct.titleW);
            EXPECT_EQ(r.title, direct.title);
            // One second either way passes: against a direct read of 42, anything from 41 to 43.
            EXPECT_NEAR(r.position, direct.position, 1);
            EXPECT_EQ(r.length, direct.length);
            EXPECT_EQ(r.paused, direct.paused);
            // -1 means that the driver's form has no such read, so there is nothing to compare.
            if (r.repeat != -1) {
                EXPECT_EQ(r.repeat, direct.repeat);
            }
            if (r.shuffle != -1) {
                EXPECT_EQ(r.shuffle, direct.shuffle);
            }
            d.DestroyPlayer(dctx);
        }
        // Only the player ends; the bridge runs on through all the cases, which is what puts its
        // clearing up and its return to the test.
        player.Stop();
        // The session's end takes the windows away; the next case's session brings them back.
        EXPECT_TRUE(AllWindows(bridge, false, 5000)) << "the windows outlived the session";
    }
}

TEST_F(SessionBridge, EveryDriversCommandsReachTheSession) {
    ASSERT_TRUE(player.Start("--state playing --track 2 --position 42 --repeat 0 --shuffle 0"));
    ASSERT_TRUE(StartBridge());
    ASSERT_TRUE(AllWindows(bridge, true, 5000));
    // Read through tern and not through the bridge, so a changed title proves that the command
    // reached the session itself.
    auto title = [&] {
        wchar_t w[256] = L"";
        tern.GetSongTitleW(ctx, w, 256);
        return std::wstring(w);
    };
    // All rows share one session, so each must leave it as it found it: playing, on the same
    // track, with both options off. A row that stops halfway makes the next ones fail too.
    for (const DriverInfo& row : WindowRows()) {
        SCOPED_TRACE(row.name);
        Driver d(row.name);
        ASSERT_TRUE(d.ok());
        PlayerContext* dctx = d.InitPlayer();
        // Pause and resume, once the bridge's own view too has the session playing.
        ASSERT_TRUE(TernSees([&] { return tern.isPaused(ctx) == 0; }));
        ASSERT_TRUE(WaitUntil([&] { return d.isPaused(dctx) == 0; }, 3000));
        d.PlayPause(dctx);
        EXPECT_TRUE(TernSees([&] { return tern.isPaused(ctx) == 1; })) << "PlayPause did not pause";
        // tern may see the pause before the bridge does. A driver with separate play and pause
        // commands picks one by the state it reads, so on a stale "playing" it would send pause a
        // second time and the resume would fail.
        WaitUntil([&] { return d.isPaused(dctx) == 1; }, 3000);
        d.PlayPause(dctx);
        EXPECT_TRUE(TernSees([&] { return tern.isPaused(ctx) == 0; })) << "PlayPause did not resume";
        WaitUntil([&] { return d.isPaused(dctx) == 0; }, 3000);
        // Next and back.
        std::wstring before = title();
        // Any new title will do for the step forward, but the step back must bring the very same
        // one again.
        d.NextTrack(dctx);
        EXPECT_TRUE(TernSees([&] { return title() != before; })) << "NextTrack";
        d.PrevTrack(dctx);
        EXPECT_TRUE(TernSees([&] { return title() == before; })) << "PrevTrack";
        // Options, where the driver sets them.
        if (row.options != OptionForm::None) {
            int value = 0;
            d.SetPlayerOptions(dctx, PLAYER_OPTION_REPEAT, 1);
            EXPECT_TRUE(TernSees([&] {
                // A result of 1 is required as well as the value, because value keeps what an
                // earlier read left when a read fails.
                return tern.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value) == 1 && value == 1;
            })) << "repeat";
            d.SetPlayerOptions(dctx, PLAYER_OPTION_SHUFFLE, 1);
            EXPECT_TRUE(TernSees([&] {
                return tern.GetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, &value) == 1 && value == 1;
            })) << "shuffle";
            // Back off, for the next driver (the toggling companions turn them off again).
            d.SetPlayerOptions(dctx, PLAYER_OPTION_REPEAT, 0);
            d.SetPlayerOptions(dctx, PLAYER_OPTION_SHUFFLE, 0);
            EXPECT_TRUE(TernSees([&] {
                // Both start at 1 and are fresh in each round, so a read that writes nothing
                // cannot pass for switched off.
                int r = 1, s = 1;
                tern.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &r);
                tern.GetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, &s);
                return r == 0 && s == 0;
            })) << "options off again";
        }
        // Stop, then play again: tern's isPaused is 0 both stopped and playing, the window drivers'
        // is 1 stopped, so the driver's own reads (the bridge's view of the session) tell.
        d.Stop(dctx);
        EXPECT_TRUE(WaitUntil([&] { return d.isPaused(dctx) == 1; }, 3000)) << "Stop";
        d.PlayPause(dctx);
        EXPECT_TRUE(WaitUntil([&] { return d.isPaused(dctx) == 0; }, 3000)) << "PlayPause after Stop";
        // Checked through tern as well, so that the next row starts from a session that really
        // plays and not only from the bridge's view of one.
        EXPECT_TRUE(TernSees([&] { return tern.isPlayerOpened(ctx) == 1 && tern.isPaused(ctx) == 0; }));
        // Eject and close mean nothing to a session: the window stays.
        d.Eject(dctx);
        d.ClosePlayer(dctx);
        // A close may be posted and not sent, so the window gets 300 ms to act on it before the
        // check.
        Sleep(300);
        EXPECT_EQ(d.isPlayerOpened(dctx), 1);
        d.DestroyPlayer(dctx);
    }
}

TEST_F(SessionBridge, ASilentServiceStillGetsEveryMessageAnswered) {
    // From 4 s after the player's start the service falls silent for 4 s (every synchronous call
    // waits, no event comes): the view keeps its last snapshot, then says "no session", and the
    // windows answer from it at once throughout.
    ASSERT_TRUE(player.Start("--state playing --track 2 --position 42 --session-silence 4000,4000"));
    ASSERT_TRUE(StartBridge());
    // The limit is shorter than the 4000 ms before the silence begins, so that the windows are up
    // while the service still answers.
    ASSERT_TRUE(AllWindows(bridge, true, 3500));
    double slowest = 0;
    std::string which;
    // Long enough to pass through the silence and out of it: with the windows up 2 s after the
    // player's start, the loop runs until second 9, and the silence lasts from 4 to 8.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(7);
    while (std::chrono::steady_clock::now() < until) {
        for (const DriverInfo& row : WindowRows()) {
            Driver d(row.name);
            PlayerContext* dctx = d.InitPlayer();
            // The clock covers the reads and the command alone, not the making of the driver and
            // its context.
            auto start = std::chrono::steady_clock::now();
            Read(d, dctx, row.options);
            // Only the time to answer is measured. Whether the command takes effect is not
            // checked, as the service may be silent just then.
            d.PlayPause(dctx);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // Keeps the row's name with its time, so that a failure names the driver that was
            // slow.
            if (ms > slowest) slowest = ms, which = row.name;
            d.DestroyPlayer(dctx);
        }
    }
    // About twenty messages each: a generous bound, a hang check.
    EXPECT_LT(slowest, 200.0) << which;
}

TEST_F(SessionBridge, KilledMidReadTheDriversSayNotRunning) {
    ASSERT_TRUE(player.Start("--state playing --position 42"));
    ASSERT_TRUE(StartBridge());
    ASSERT_TRUE(AllWindows(bridge, true, 5000));
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    // One thread for each driver, each with a Driver and a context of its own. The name and the
    // form are copied into the lambda, and only stop is shared. From here to the join the checks
    // must be EXPECT: an ASSERT would return and destroy threads that are still joinable, which
    // terminates the program.
    for (const DriverInfo& row : WindowRows())
        readers.emplace_back([&stop, name = row.name, form = row.options] {
            Driver d(name);
            PlayerContext* dctx = d.InitPlayer();
            while (!stop) Read(d, dctx, form);
            d.DestroyPlayer(dctx);
        });
    // Gives the readers time to get into their loops, so that the kill falls among running reads.
    Sleep(300);
    bridge.Kill();
    for (const DriverInfo& row : WindowRows()) {
        // A fresh driver asks while the readers are still at work, so it must come to "not
        // running" by itself.
        Driver d(row.name);
        PlayerContext* dctx = d.InitPlayer();
        EXPECT_TRUE(WaitUntil([&] { return d.isPlayerOpened(dctx) == 0; }, 3000)) << row.name;
        d.DestroyPlayer(dctx);
    }
    // Set only after the checks above, so the readers have gone on reading with the windows gone,
    // and each must still come back from its last read.
    stop = true;
    auto start = std::chrono::steady_clock::now();
    for (std::thread& t : readers) t.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "a reader hung";
    bridge.End();
}

TEST_F(SessionBridge, OnePerDesktopSessionQuitAndStatus) {
    ASSERT_TRUE(player.Start("--state playing --track 2 --position 42"));
    ASSERT_TRUE(StartBridge());
    ASSERT_TRUE(AllWindows(bridge, true, 5000));
    ChildRun second = RunBridge({"--no-tray"});
    EXPECT_TRUE(second.ended);
    EXPECT_EQ(second.code, 0u);
    EXPECT_NE(second.out.find("already running"), std::string::npos) << second.out;
    // A timeout of 0 only asks: the first bridge must still be running after the second one has
    // given way.
    EXPECT_FALSE(bridge.WaitExit(0)) << "the first one ended";

    ChildRun status = RunBridge({"--status"});
    EXPECT_EQ(status.code, 0u) << status.out << status.err;
    EXPECT_NE(status.out.find("session: playing \"The Copper Lanterns - Slow Tide\""), std::string::npos)
        << status.out;
    for (const DriverInfo& row : WindowRows())
        EXPECT_NE(status.out.find(std::string("serves ") + row.name + " (" + row.windowClass + ")"),
                  std::string::npos)
            << status.out;

    auto start = std::chrono::steady_clock::now();
    ChildRun quit = RunBridge({"--quit"});
    EXPECT_EQ(quit.code, 0u) << quit.out << quit.err;
    // No time is allowed here: --quit may return only when the windows are gone. The process
    // itself may take longer, hence the wait for its exit below.
    EXPECT_TRUE(AllWindows(bridge, false, 0)) << "--quit returned with the windows still there";
    // The second includes starting the --quit process, not just the bridge's own clearing up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(bridge.WaitExit(5000));
    EXPECT_EQ(bridge.ExitCode(0), 0);

    // With no bridge running, --status answers 1, while --quit answers 0, since what it asks for
    // is already so.
    ChildRun none = RunBridge({"--status"});
    EXPECT_EQ(none.code, 1u);
    EXPECT_NE(none.out.find("not running"), std::string::npos) << none.out;
    EXPECT_EQ(RunBridge({"--quit"}).code, 0u);
}

TEST_F(SessionBridge, ARealPlayersWindowWinsAndIsTakenUpWhenItGoes) {
    const DriverInfo& winamp = DriverRow("kestrel");
    SimProcess real;
    // Up before the bridge, so that the class is already taken when the session would bring the
    // bridge's own window.
    ASSERT_TRUE(real.Start(SimProgram(winamp), SimChoice(winamp) + "--lifetime 60 --frozen"));
    ASSERT_NE(real.WaitWindow(winamp.windowClass), nullptr);
    ASSERT_TRUE(player.Start("--state playing --track 2 --position 42"));
    ASSERT_TRUE(StartBridge());
    // The window of another driver shows that the bridge has taken up the session. Without this
    // wait, the missing Winamp window below could just mean that it had not got that far.
    ASSERT_TRUE(WaitUntil([&] { return BridgeWindow(DriverRow("grebe").windowClass, bridge) != nullptr; }));
    Sleep(500);
    EXPECT_EQ(BridgeWindow(winamp.windowClass, bridge), nullptr)
        << "the bridge took a class another window holds";
    ChildRun status = RunBridge({"--status"});
    EXPECT_NE(status.out.find("not serving kestrel (Winamp v1.x): process " +
                              std::to_string(GetProcessId(real.handle())) + " holds the class"),
              std::string::npos)
        << status.out;
    real.Close(real.WaitWindow(winamp.windowClass, 0));
    auto gone = std::chrono::steady_clock::now();
    // The wait allows more than the 2 s demanded below, so a failure tells a late window from one
    // that never comes.
    EXPECT_TRUE(WaitUntil([&] { return BridgeWindow(winamp.windowClass, bridge) != nullptr; }, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - gone, std::chrono::seconds(2));
}

TEST_F(SessionBridge, AsServesTheDriversNamed) {
    ASSERT_TRUE(player.Start("--state playing"));
    // The names are taken without regard to case: GXP here is the row called gxp.
    ASSERT_TRUE(StartBridge("--as kestrel,GXP"));
    ASSERT_TRUE(WaitUntil(
        [&] { return BridgeWindow("Winamp v1.x", bridge) && BridgeWindow("GXPMVSRC_WINDOW", bridge); }));
    // Windows that were not asked for would come about the same time as the two awaited, so they
    // get a moment to appear before their absence is checked.
    Sleep(300);
    for (const DriverInfo& row : WindowRows()) {
        if (std::string(row.name) != "kestrel" && std::string(row.name) != "gxp") {
            EXPECT_EQ(BridgeWindow(row.windowClass, bridge), nullptr) << row.name;
        }
    }
    ChildRun status = RunBridge({"--status"});
    EXPECT_NE(status.out.find("not asked for (--as): grebe, sorbet, rzx, nerine"), std::string::npos)
        << status.out;

    // tern is a driver but has no window to serve, so the name is refused. The first bridge is
    // still running, yet the answer is 2 and not the 0 of a second start: the options are judged
    // first.
    ChildRun bad = RunBridge({"--as", "tern"});
    EXPECT_EQ(bad.code, 2u);
    EXPECT_NE(bad.err.find("no window driver"), std::string::npos) << bad.err;
}

TEST_F(SessionBridge, RunsOnWithoutANotificationArea) {
    // Wine's null graphics driver has no notification area: the bridge serves without its icon.
    ASSERT_TRUE(player.Start("--state playing"));
    // Started directly, because StartBridge would add --no-tray and so leave out the very case
    // tested.
    ASSERT_TRUE(bridge.Start(Bridge(), ""));
    EXPECT_TRUE(AllWindows(bridge, true, 10000));
    EXPECT_FALSE(bridge.WaitExit(0));
}

// Needs neither a player nor a running bridge, so it does without the fixture: each call is a
// short run that ends by itself.
TEST(SessionBridgeCommandLine, HelpAutostartAndBadOptions) {
    ChildRun help = RunBridge({"--help"});
    EXPECT_EQ(help.code, 0u);
    EXPECT_NE(help.out.find("--autostart on|off"), std::string::npos) << help.out;

    // Gives two different markers, so that a missing key is not taken for a missing value: "off"
    // must remove the value and leave the key.
    auto runLine = [] {
        HKEY key;
        std::wstring value(1024, L'\0');
        // The registry counts in bytes, so 1024 characters make a size of 2048.
        DWORD size = static_cast<DWORD>(value.size()) * sizeof(wchar_t);
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                          KEY_READ, &key))
            return std::wstring(L"<no key>");
        LONG r = RegQueryValueExW(key, L"sessionbridge", nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(value.data()), &size);
        RegCloseKey(key);
        // The stored text may end in a null that belongs to the data, so the string is cut at the
        // first one. The bound covers a value without any.
        value.resize(wcsnlen(value.data(), value.size()));
        return r ? std::wstring(L"<none>") : value;
    };
    // Writes to the Run key of the user who runs the tests; the "off" below takes the entry away
    // again. Both are EXPECT, so a failure in between does not skip the removal.
    EXPECT_EQ(RunBridge({"--autostart", "on", "--as", "kestrel"}).code, 0u);
    std::wstring line = runLine();
    // The quotation mark closes the program's path, which may hold spaces, and the options given
    // beside --autostart must follow it, so that the bridge starts at logon as it was asked to.
    EXPECT_NE(line.find(L"sessionbridge.exe\" --as kestrel"), std::wstring::npos) << Utf8Of(line);
    EXPECT_EQ(RunBridge({"--autostart", "off"}).code, 0u);
    EXPECT_EQ(runLine(), L"<none>");

    // Three ways to go wrong: an unknown option, one without its value, and one with a value
    // outside on and off. Each must end with code 2 and point to --help on the error stream.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--frobnicate"}, {"--as"}, {"--autostart", "maybe"}}) {
        ChildRun r = RunBridge(bad);
        EXPECT_EQ(r.code, 2u) << bad[0];
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
}

}  // namespace
