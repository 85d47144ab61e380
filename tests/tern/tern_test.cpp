// tern's own: recorded calls where combase is missing (Windows 7) or the service's class is not
// registered, the family's bad-input table and launch guard; against the stand-in of the service
// (tools/sessionstand), every export bounded in time when the service never answers, the callers'
// apartments left as they were, no thread of the driver left after the last DestroyPlayer and the
// driver unloaded by FreeLibrary; and nothing leaked over many contexts.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "recorder.h"
#include "session_protocol.h"
#include "sim_process.h"

namespace {

using Runtime = World::Runtime;

// The slowest of every export's calls, by this test's own clock.
struct Slowest {
    double ms = 0;
    std::string which;
    template <typename F>
    auto Time(const char* name, F&& call) {
        auto start = std::chrono::steady_clock::now();
        auto result = call();
        double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (took > ms) ms = took, which = name;
        return result;
    }
};

// Every export that takes a context, as a host calls it when nothing plays: the answers of "not
// running". The option pointer keeps its 7, the title buffers are left empty.
void ExpectNotRunning(Driver& d, PlayerContext* ctx, Slowest& slowest) {
    int value = 7;
    char title[16] = "x";
    wchar_t titleW[16] = L"x";
    EXPECT_EQ(slowest.Time("isPlayerOpened", [&] { return d.isPlayerOpened(ctx); }), 0);
    EXPECT_EQ(slowest.Time("isPaused", [&] { return d.isPaused(ctx); }), 0);
    EXPECT_EQ(slowest.Time("GetPlaybackPos", [&] { return d.GetPlaybackPos(ctx); }), 0);
    EXPECT_EQ(slowest.Time("GetTrackLen", [&] { return d.GetTrackLen(ctx); }), 0);
    EXPECT_EQ(slowest.Time("GetVolume", [&] { return d.GetVolume(ctx); }), -1);
    for (int option : {PLAYER_OPTION_REPEAT, PLAYER_OPTION_SHUFFLE}) {
        EXPECT_EQ(slowest.Time("GetPlayerOptions", [&] { return d.GetPlayerOptions(ctx, option, &value); }),
                  0);
        EXPECT_EQ(slowest.Time("SetPlayerOptions", [&] { return d.SetPlayerOptions(ctx, option, 1); }), 0);
    }
    EXPECT_EQ(value, 7);
    slowest.Time("GetSongTitle", [&] { return d.GetSongTitle(ctx, title, sizeof title); });
    slowest.Time("GetSongTitleW", [&] { return d.GetSongTitleW(ctx, titleW, 16); });
    EXPECT_STREQ(title, "");
    EXPECT_STREQ(titleW, L"");
    for (auto command : {d.PlayPause, d.Stop, d.NextTrack, d.PrevTrack, d.ClosePlayer, d.Eject})
        EXPECT_EQ(slowest.Time("command", [&] { return command(ctx); }), 0);
    EXPECT_EQ(slowest.Time("SetVolume", [&] { return d.SetVolume(ctx, 128); }), 0);
}

// ---- recorded calls ------------------------------------------------------------------------------

TEST(TernRecorded, WithoutTheServiceEveryExportAnswersNotRunning) {
    for (Runtime runtime : {Runtime::Missing, Runtime::Unregistered}) {
        SCOPED_TRACE(runtime == Runtime::Missing ? "no combase" : "no class registered");
        Recorder rec("tern");
        ASSERT_TRUE(rec.driver().ok());
        Driver& d = rec.driver();
        rec.world.runtime = runtime;
        PlayerContext* ctx = d.InitPlayer();
        ASSERT_NE(ctx, nullptr);
        // combase only from the system directory, so that no file beside the host stands in for it.
        ASSERT_EQ(rec.world.Count("LoadLibraryExW"), 1);
        for (const Call& c : rec.world.log) {
            if (c.fn != "LoadLibraryExW") continue;
            EXPECT_EQ(c.text, "combase.dll");
            EXPECT_EQ(c.arg[2], static_cast<UINT_PTR>(LOAD_LIBRARY_SEARCH_SYSTEM32));
        }
        EXPECT_EQ(rec.world.Count("GetProcAddress"), runtime == Runtime::Missing ? 0 : 6);
        rec.world.Clear();

        Slowest slowest;
        ExpectNotRunning(d, ctx, slowest);
        char name[32], exe[32] = "x";
        d.GetPlayerName(name, 0);
        d.GetEXE(exe, 0);
        EXPECT_STREQ(name, "System media session");
        EXPECT_STREQ(exe, "");
        // Nothing of the world is asked: no window, no clock, no shell.
        EXPECT_EQ(rec.world.Calls(), std::vector<std::string>{});
        d.DestroyPlayer(ctx);
        EXPECT_EQ(rec.world.blocksHeld, 0);
        printf("%s: slowest export %.1f ms (%s)\n",
               runtime == Runtime::Missing ? "no combase" : "unregistered", slowest.ms,
               slowest.which.c_str());
    }
}

// The family's table of bad input: a null context answers as no session, a null buffer or a
// capacity below 1 leaves the buffer untouched; none of them asks anything of the world.
TEST(TernRecorded, BadInputChangesNothingAndAsksNothing) {
    Recorder rec("tern");
    ASSERT_TRUE(rec.driver().ok());
    Driver& d = rec.driver();
    Slowest slowest;
    ExpectNotRunning(d, nullptr, slowest);
    EXPECT_EQ(d.StartPlayer(nullptr, "C:\\player.exe"), 0);
    EXPECT_EQ(d.StartPlayerW(nullptr, L"C:\\player.exe"), 0);
    EXPECT_EQ(d.DestroyPlayer(nullptr), 0);
    PlayerContext* ctx = d.InitPlayer();
    ASSERT_NE(ctx, nullptr);
    rec.world.Clear();
    char title[4] = "abc";
    wchar_t titleW[4] = L"abc";
    for (int capacity : {0, -1}) {
        d.GetSongTitle(ctx, title, capacity);
        d.GetSongTitleW(ctx, titleW, capacity);
    }
    d.GetSongTitle(ctx, nullptr, 4);
    d.GetSongTitleW(ctx, nullptr, 4);
    EXPECT_STREQ(title, "abc");
    EXPECT_STREQ(titleW, L"abc");
    int value = 7;
    EXPECT_EQ(d.GetPlayerOptions(ctx, 3, &value), 0);
    EXPECT_EQ(d.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, nullptr), 0);
    EXPECT_EQ(d.SetPlayerOptions(ctx, 3, 1), 0);
    EXPECT_EQ(value, 7);
    d.GetPlayerName(nullptr, 0);
    d.GetEXE(nullptr, 0);
    EXPECT_TRUE(rec.world.log.empty());
    d.DestroyPlayer(ctx);
    EXPECT_EQ(rec.world.blocksHeld, 0);
}

// Without a current session StartPlayer and StartPlayerW launch under the family's one guard.
TEST(TernRecorded, LaunchesUnderTheGuardWhenNoSessionIsCurrent) {
    Recorder rec("tern");
    ASSERT_TRUE(rec.driver().ok());
    Driver& d = rec.driver();
    PlayerContext* ctx = d.InitPlayer();
    ASSERT_NE(ctx, nullptr);
    rec.world.Clear();
    rec.world.readings = {1000, 1000};
    EXPECT_EQ(d.StartPlayer(ctx, "C:\\player.exe"), 1000);
    rec.world.readings = {1005};
    d.StartPlayerW(ctx, L"C:\\pl\u00e4yer.exe");
    rec.world.readings = {1006, 1007};
    d.StartPlayerW(ctx, L"C:\\pl\u00e4yer.exe");
    rec.world.readings = {1010};
    d.StartPlayer(ctx, "C:\\player.exe");
    EXPECT_EQ(d.StartPlayer(ctx, nullptr), 0);
    std::vector<std::string> shell;
    for (const Call& c : rec.world.log)
        if (c.fn.rfind("ShellExecute", 0) == 0) shell.push_back(c.fn + " " + c.text);
    EXPECT_EQ(shell, (std::vector<std::string>{"ShellExecuteA C:\\player.exe",
                                               "ShellExecuteW C:\\pl\xc3\xa4yer.exe"}));
    EXPECT_EQ(rec.world.Count("FindWindowA"), 0) << "a session is no window";
    d.DestroyPlayer(ctx);
}

// ---- apartments and threads ----------------------------------------------------------------------

// The calling thread's apartment: what CoGetApartmentType says, or CO_E_NOTINITIALIZED.
HRESULT Apartment(APTTYPE* type) {
    APTTYPEQUALIFIER qualifier;
    return CoGetApartmentType(type, &qualifier);
}

TEST(TernThreads, EveryApartmentOfTheCallerStaysAsItWas) {
    struct Case {
        const char* name;
        DWORD init;  // CoInitializeEx's model, or ~0u for a thread that never initialises
        APTTYPE type;
    } cases[] = {{"none", ~0u, APTTYPE_CURRENT},
                 {"single-threaded", COINIT_APARTMENTTHREADED, APTTYPE_STA},
                 {"multithreaded", COINIT_MULTITHREADED, APTTYPE_MTA}};
    Driver d("tern");
    ASSERT_TRUE(d.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread caller([&] {
            if (c.init != ~0u) {
                ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, c.init)));
            }
            PlayerContext* ctx = d.InitPlayer();
            ASSERT_NE(ctx, nullptr);
            Slowest slowest;
            for (int round = 0; round < 3; ++round) {
                slowest.Time("isPlayerOpened", [&] { return d.isPlayerOpened(ctx); });
                char title[64];
                slowest.Time("GetSongTitle", [&] { return d.GetSongTitle(ctx, title, sizeof title); });
                slowest.Time("PlayPause", [&] { return d.PlayPause(ctx); });
            }
            d.DestroyPlayer(ctx);
            APTTYPE type = APTTYPE_CURRENT;
            HRESULT hr = Apartment(&type);
            if (c.init == ~0u) {
                EXPECT_EQ(hr, CO_E_NOTINITIALIZED) << "the thread was put in an apartment";
            } else {
                EXPECT_EQ(hr, S_OK);
                // The first single-threaded apartment of a process is its main one.
                EXPECT_TRUE(type == c.type || (c.type == APTTYPE_STA && type == APTTYPE_MAINSTA)) << type;
                // One initialisation of the caller's own, and no more of anybody's: the second
                // uninitialise finds nothing left.
                CoUninitialize();
                EXPECT_EQ(Apartment(&type), CO_E_NOTINITIALIZED) << "an initialisation was left behind";
            }
            printf("%s apartment: slowest export %.1f ms (%s)\n", c.name, slowest.ms, slowest.which.c_str());
        });
        caller.join();
    }
}

// The simulated session player with a script for the stand-in, closed at the end.
class SessionPlayer {
  public:
    ~SessionPlayer() {
        if (process_.started()) process_.Close(FindWindowA(sim::kSessionClass, nullptr));
    }
    bool Start(const std::string& script) {
        if (FindWindowA(sim::kSessionClass, nullptr)) return false;  // a stray from an earlier test
        return process_.Start(DistPath("simplayer.exe"), "--player tern --lifetime 120 --frozen " + script) &&
               process_.WaitWindow(sim::kSessionClass) != nullptr;
    }

  private:
    SimProcess process_;
};

// The threads of this process that started in the module's image: those of the driver.
std::set<DWORD> ThreadsStartedIn(HMODULE module) {
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    SIZE_T size = nt->OptionalHeader.SizeOfImage;
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        BYTE* start = nullptr;
        constexpr int kThreadQuerySetWin32StartAddress = 9;
        if (query(thread, kThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) == 0 &&
            start >= base && start < base + size)
            ids.insert(entry.th32ThreadID);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return ids;
}

size_t ThreadCount() {
    size_t n = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return n;
}

// Runs this test alone in a child process of this program, so that what earlier tests did to the
// process (a handler released on a thread of the service pins the driver) is not in it; true in
// the child, which then runs the body.
bool InAChildOfItsOwn(const char* test) {
    char alone[8] = {};
    if (GetEnvironmentVariableA("TERN_TEST_ALONE", alone, sizeof alone)) return true;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SetEnvironmentVariableA("TERN_TEST_ALONE", "1");
    std::wstring filter = L"--gtest_filter=";
    for (const char* c = test; *c; ++c) filter += static_cast<wchar_t>(*c);
    ChildProcess child(self, {filter}, {});
    SetEnvironmentVariableA("TERN_TEST_ALONE", nullptr);
    ChildRun run = child.Finish();
    printf("%s", run.out.c_str());
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.code, 0u) << run.err;
    return false;
}

// The hardest end: contexts destroyed while their operations wait on a service that never answers.
// The shared worker ends within the last DestroyPlayer, no thread of the driver is left, and
// FreeLibrary unloads it (the cancelled operations let go of their handlers on the worker's own
// thread, so the module was not pinned).
TEST(TernThreads, NoThreadRemainsAfterTheLastDestroyPlayerAndTheDriverUnloads) {
    if (!InAChildOfItsOwn("TernThreads.NoThreadRemainsAfterTheLastDestroyPlayerAndTheDriverUnloads")) return;
    SessionPlayer player;
    ASSERT_TRUE(player.Start("--session-answer never"));
    size_t before = ThreadCount();
    {
        Driver d("tern");
        ASSERT_TRUE(d.ok());
        PlayerContext* ctx[4];
        for (auto& c : ctx) c = d.InitPlayer();
        EXPECT_EQ(ThreadsStartedIn(d.module()).size(), 1u) << "one worker, shared by the contexts";
        std::thread callers[4];
        for (int i = 0; i < 4; ++i) callers[i] = std::thread([&, i] { d.isPlayerOpened(ctx[i]); });
        for (auto& t : callers) t.join();
        for (auto* c : ctx) d.DestroyPlayer(c);
        EXPECT_EQ(ThreadsStartedIn(d.module()), std::set<DWORD>{});
    }
    EXPECT_EQ(GetModuleHandleA("tern.dll"), nullptr) << "unloaded, not pinned";
    // A thread or a late callback of the driver would now run unmapped code.
    Sleep(500);
    printf("threads: %zu before, %zu after\n", before, ThreadCount());
}

// A service that never answers: every export returns within its bound and answers "not running",
// by the test's own clock. The figures are printed; the bound asserted is a generous one.
TEST(TernNever, EveryExportReturnsWhenTheServiceNeverAnswers) {
    constexpr double kGenerousMs = 2500;
    struct Case {
        const char* script;
        bool titled;  // the title is read all the same
    } cases[] = {{"--session-answer never", false},
                 {"--session-answer never --session-scope properties", false},
                 {"--session-answer never --session-scope commands", true},
                 {"--session-block 5000", false}};
    for (const auto& [script, titled] : cases) {
        SCOPED_TRACE(script);
        SessionPlayer player;
        ASSERT_TRUE(player.Start(script));
        Driver d("tern");
        ASSERT_TRUE(d.ok());
        Slowest slowest;
        PlayerContext* ctx = slowest.Time("InitPlayer", [&] { return d.InitPlayer(); });
        ASSERT_NE(ctx, nullptr);
        int value = 7;
        char title[32] = "x", name[32];
        wchar_t titleW[32] = L"x";
        slowest.Time("ClosePlayer", [&] { return d.ClosePlayer(ctx); });
        slowest.Time("Eject", [&] { return d.Eject(ctx); });
        slowest.Time("GetEXE", [&] { return d.GetEXE(name, 0); });
        slowest.Time("GetPlaybackPos", [&] { return d.GetPlaybackPos(ctx); });
        slowest.Time("GetPlayerName", [&] { return d.GetPlayerName(name, 0); });
        slowest.Time("GetPlayerOptions",
                     [&] { return d.GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value); });
        slowest.Time("GetSongTitle", [&] { return d.GetSongTitle(ctx, title, sizeof title); });
        slowest.Time("GetTrackLen", [&] { return d.GetTrackLen(ctx); });
        slowest.Time("GetVolume", [&] { return d.GetVolume(ctx); });
        slowest.Time("NextTrack", [&] { return d.NextTrack(ctx); });
        slowest.Time("PlayPause", [&] { return d.PlayPause(ctx); });
        slowest.Time("PrevTrack", [&] { return d.PrevTrack(ctx); });
        slowest.Time("SetPlayerOptions", [&] { return d.SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1); });
        slowest.Time("SetVolume", [&] { return d.SetVolume(ctx, 100); });
        // A session is current but cannot be read: the guard launches; a path that is nothing.
        slowest.Time("StartPlayer", [&] { return d.StartPlayer(ctx, "Z:\\nonexistent\\player.exe"); });
        slowest.Time("Stop", [&] { return d.Stop(ctx); });
        slowest.Time("isPaused", [&] { return d.isPaused(ctx); });
        slowest.Time("isPlayerOpened", [&] { return d.isPlayerOpened(ctx); });
        slowest.Time("GetSongTitleW", [&] { return d.GetSongTitleW(ctx, titleW, 32); });
        slowest.Time("StartPlayerW", [&] { return d.StartPlayerW(ctx, L"Z:\\nonexistent\\player.exe"); });
        slowest.Time("DestroyPlayer", [&] { return d.DestroyPlayer(ctx); });
        EXPECT_STREQ(title, titled ? "Nadia Vell - Harbour Lights" : "");
        EXPECT_STREQ(titleW, titled ? L"Nadia Vell - Harbour Lights" : L"");
        printf("[ never    ] %-55s slowest export %6.1f ms (%s)\n", script, slowest.ms,
               slowest.which.c_str());
        RecordProperty(std::string("slowest_ms ") + script, static_cast<int>(slowest.ms));
        EXPECT_LT(slowest.ms, kGenerousMs) << slowest.which;
    }
}

// The process's open handles, counted one by one: Wine 8 answers GetProcessHandleCount with 0, but
// it keeps a real handle table, which GetHandleInformation asks.
size_t OpenHandles() {
    size_t n = 0;
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        n += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
    }
    return n;
}

// With the class unregistered, many contexts and calls leave no handle and no heap block behind.
TEST(TernThreads, ManyCallsLeakNothing) {
    Recorder rec("tern");
    ASSERT_TRUE(rec.driver().ok());
    Driver& d = rec.driver();
    auto Round = [&] {
        PlayerContext* ctx = d.InitPlayer();
        Slowest slowest;
        ExpectNotRunning(d, ctx, slowest);
        d.DestroyPlayer(ctx);
        rec.world.Clear();
    };
    for (int i = 0; i < 5; ++i) Round();
    size_t handlesBefore = OpenHandles();
    ASSERT_GT(handlesBefore, 0u) << "the handle count sees nothing";
    for (int i = 0; i < 200; ++i) Round();
    size_t handlesAfter = OpenHandles();
    EXPECT_EQ(handlesAfter, handlesBefore);
    EXPECT_EQ(rec.world.blocksHeld, 0);
}

// ---- the live view against the stand-in -----------------------------------------------------------

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

std::wstring TitleW(Driver& d, PlayerContext* ctx) {
    wchar_t title[256] = L"";
    d.GetSongTitleW(ctx, title, 256);
    return title;
}

// Sends the player a command of its own, as its user would give it: the service learns of it from
// the player's state alone, not from the driver.
void PlayerDoes(WPARAM command) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(FindWindowA(sim::kSessionClass, nullptr), sim::kSessionCommand, command, 0,
                        SMTO_ABORTIFHUNG, 2000, &answer);
}

// A cold service: the manager arrives 2 s after the process first asks for it. The activation is
// not given up, and the session is seen within 1 s of the manager's arrival; the reads meanwhile
// answer "not running" at once (but the first, which may wait 0.7 s for the first snapshot).
TEST(TernLive, AColdServiceGivesItsSessionOnceTheManagerArrives) {
    if (!InAChildOfItsOwn("TernLive.AColdServiceGivesItsSessionOnceTheManagerArrives")) return;
    SessionPlayer player;
    ASSERT_TRUE(player.Start("--session-cold 2000"));
    Driver d("tern");
    ASSERT_TRUE(d.ok());
    auto start = std::chrono::steady_clock::now();
    PlayerContext* ctx = d.InitPlayer();
    ASSERT_NE(ctx, nullptr);
    double seen = -1, slowest = 0;
    while (Ms(start) < 6000 && seen < 0) {
        auto before = std::chrono::steady_clock::now();
        int opened = d.isPlayerOpened(ctx);
        if (Ms(start) > 800) slowest = std::max(slowest, Ms(before));
        if (opened) seen = Ms(start);
        Sleep(10);
    }
    printf("cold: the session seen %.0f ms after InitPlayer; slowest later read %.1f ms\n", seen, slowest);
    EXPECT_GE(seen, 1900) << "seen before the manager arrived";
    EXPECT_LE(seen, 3000) << "not within 1 s of the manager's arrival";
    EXPECT_LT(slowest, 100) << "a read waited for the worker";
    EXPECT_NE(TitleW(d, ctx), L"");
    d.DestroyPlayer(ctx);
}

// An application whose media properties take 1.5 s: once read, its title stays for every read, and
// the session stays current meanwhile.
TEST(TernLive, ASlowApplicationKeepsItsTitle) {
    SessionPlayer player;
    ASSERT_TRUE(player.Start("--session-answer late --session-scope properties --session-delay 1500"));
    Driver d("tern");
    ASSERT_TRUE(d.ok());
    PlayerContext* ctx = d.InitPlayer();
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !TitleW(d, ctx).empty(); }, 5000));
    const std::wstring title = TitleW(d, ctx);
    int lost = 0, closed = 0, reads = 0;
    auto start = std::chrono::steady_clock::now();
    while (Ms(start) < 4000) {
        lost += TitleW(d, ctx) != title;
        closed += d.isPlayerOpened(ctx) != 1;
        ++reads;
        Sleep(20);
    }
    EXPECT_EQ(lost, 0) << "of " << reads;
    EXPECT_EQ(closed, 0) << "of " << reads;
    d.DestroyPlayer(ctx);
}

// A change the player makes on its own is seen within 250 ms of the service's event, and within
// 1.5 s by the poll alone when the service raises no events: the median of six changes within the
// bound, and every one within four times it (a machine that stalls a moment is no fault).
TEST(TernLive, ChangesAreFollowedWithAndWithoutEvents) {
    struct Case {
        const char* script;
        double boundMs;
    } cases[] = {{"--session-events on", 250}, {"--session-events off", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SessionPlayer player;
        ASSERT_TRUE(player.Start(c.script));
        Driver d("tern");
        ASSERT_TRUE(d.ok());
        PlayerContext* ctx = d.InitPlayer();
        ASSERT_NE(ctx, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !TitleW(d, ctx).empty(); }, 5000));
        std::vector<double> seen;
        for (int round = 0; round < 3; ++round) {
            std::wstring before = TitleW(d, ctx);
            PlayerDoes(sim::kCmdNext);
            auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(WaitUntil([&] { return TitleW(d, ctx) != before; }, 5000, 5));
            seen.push_back(Ms(start));
            int paused = d.isPaused(ctx);
            PlayerDoes(round % 2 ? sim::kCmdPlay : sim::kCmdPause);
            start = std::chrono::steady_clock::now();
            ASSERT_TRUE(WaitUntil([&] { return d.isPaused(ctx) != paused; }, 5000, 5));
            seen.push_back(Ms(start));
        }
        std::sort(seen.begin(), seen.end());
        double median = (seen[2] + seen[3]) / 2;
        printf("%s: changes seen after %.0f ms (median), %.0f ms (slowest); bound %.0f\n", c.script, median,
               seen.back(), c.boundMs);
        EXPECT_LE(median, c.boundMs);
        EXPECT_LE(seen.back(), 4 * c.boundMs);
        d.DestroyPlayer(ctx);
    }
}

// StartTime, EndTime and Position are points on one axis: the position into the track is
// Position - StartTime, and the length End - Start.
TEST(TernLive, ThePositionCountsFromStartTime) {
    SessionPlayer player;
    ASSERT_TRUE(player.Start("--session-start 1000 --position 42 --state paused"));
    Driver d("tern");
    ASSERT_TRUE(d.ok());
    PlayerContext* ctx = d.InitPlayer();
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return d.isPlayerOpened(ctx) == 1; }, 5000));
    EXPECT_EQ(d.GetPlaybackPos(ctx), 42);
    int length = d.GetTrackLen(ctx);
    EXPECT_GT(length, 42);
    EXPECT_LT(length, 1000) << "the length counted from 0, not from StartTime";
    d.DestroyPlayer(ctx);
}

// A service that stops answering (every synchronous call held for 6 s, from 1.5 s after the player
// starts): the last snapshot is kept for at most 3 s past its last confirmation, then reads "not
// running", and the session comes back when the service answers again. Every read is immediate.
TEST(TernLive, ASilentServiceIsKeptThenNotRunning) {
    SessionPlayer player;
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.Start("--session-silence 1500,6000"));
    Driver d("tern");
    ASSERT_TRUE(d.ok());
    PlayerContext* ctx = d.InitPlayer();
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return d.isPlayerOpened(ctx) == 1; }, 1400));
    double slowest = 0, lastOpen = 0, firstClosed = -1, back = -1;
    while (Ms(started) < 11000 && back < 0) {
        Sleep(20);
        if (Ms(started) < 1000) continue;
        auto before = std::chrono::steady_clock::now();
        int opened = d.isPlayerOpened(ctx);
        wchar_t title[64];
        d.GetSongTitleW(ctx, title, 64);
        slowest = std::max(slowest, Ms(before));
        double at = Ms(started);
        if (opened && firstClosed < 0) lastOpen = at;
        if (!opened && firstClosed < 0) firstClosed = at;
        if (opened && firstClosed >= 0 && at > 7500) back = at;
    }
    printf(
        "silent from ~1500 ms to ~7500 ms: open until %.0f, closed from %.0f, back at %.0f ms; "
        "slowest read %.1f ms\n",
        lastOpen, firstClosed, back, slowest);
    EXPECT_GE(lastOpen, 1500 + 2000) << "not kept";
    EXPECT_GT(firstClosed, 0) << "kept for ever";
    EXPECT_LE(firstClosed, 1500 + 3000 + 500) << "kept more than 3 s past the last confirmation";
    EXPECT_GT(back, 0) << "not back after the silence";
    EXPECT_LT(slowest, 100) << "a read waited for the silent service";
    d.DestroyPlayer(ctx);
}

// Sixteen threads read one context at once, with a session always current: no read says "not
// running", and every title is whole.
TEST(TernLive, SixteenThreadsOnOneContextGetNoFalseAnswer) {
    SessionPlayer player;
    ASSERT_TRUE(player.Start(""));
    Driver d("tern");
    ASSERT_TRUE(d.ok());
    PlayerContext* ctx = d.InitPlayer();
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !TitleW(d, ctx).empty(); }, 5000));
    const std::wstring title = TitleW(d, ctx);
    std::atomic<int> falseOpened{0}, falseTitle{0};
    std::vector<std::thread> threads;
    threads.reserve(16);
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                falseOpened += d.isPlayerOpened(ctx) != 1;
                if (i % 10 == 0) falseTitle += TitleW(d, ctx) != title;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(falseOpened.load(), 0) << "of 4800";
    EXPECT_EQ(falseTitle.load(), 0) << "of 480";
    d.DestroyPlayer(ctx);
}

// A thousand live contexts (in a 32-bit host too) all answer, from the one shared worker.
TEST(TernLive, AThousandContextsAllAnswer) {
    SessionPlayer player;
    ASSERT_TRUE(player.Start(""));
    Driver d("tern");
    ASSERT_TRUE(d.ok());
    std::vector<PlayerContext*> contexts;
    for (int i = 0; i < 1000; ++i) {
        PlayerContext* ctx = d.InitPlayer();
        ASSERT_NE(ctx, nullptr) << "context " << i;
        contexts.push_back(ctx);
    }
    EXPECT_EQ(ThreadsStartedIn(d.module()).size(), 1u);
    int answered = 0;
    for (PlayerContext* ctx : contexts) answered += d.isPlayerOpened(ctx) == 1;
    EXPECT_EQ(answered, 1000);
    for (PlayerContext* ctx : contexts) d.DestroyPlayer(ctx);
    EXPECT_EQ(ThreadsStartedIn(d.module()), std::set<DWORD>{});
}

// The shared worker: started by the first InitPlayer, kept while any context lives (which goes on
// answering), ended by the last DestroyPlayer, and started anew by the next InitPlayer.
TEST(TernLive, TheSharedWorkerLivesFromTheFirstContextToTheLast) {
    SessionPlayer player;
    ASSERT_TRUE(player.Start(""));
    Driver d("tern");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(ThreadsStartedIn(d.module()), std::set<DWORD>{});
    PlayerContext* a = d.InitPlayer();
    PlayerContext* b = d.InitPlayer();
    PlayerContext* c = d.InitPlayer();
    std::set<DWORD> worker = ThreadsStartedIn(d.module());
    EXPECT_EQ(worker.size(), 1u);
    d.DestroyPlayer(a);
    d.DestroyPlayer(c);
    EXPECT_EQ(ThreadsStartedIn(d.module()), worker) << "the worker ended with contexts alive";
    EXPECT_EQ(d.isPlayerOpened(b), 1);
    d.DestroyPlayer(b);
    EXPECT_EQ(ThreadsStartedIn(d.module()), std::set<DWORD>{}) << "the worker outlived the last context";
    PlayerContext* again = d.InitPlayer();
    EXPECT_EQ(ThreadsStartedIn(d.module()).size(), 1u);
    EXPECT_EQ(d.isPlayerOpened(again), 1);
    d.DestroyPlayer(again);
}

}  // namespace
