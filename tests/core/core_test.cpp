// What every driver shares: the context, the two constant strings, the launch guard, foreground
// activation and the answers to bad input from the host. Runs over every shipped driver.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "driver_table.h"
#include "recorder.h"

namespace {

class Core : public ::testing::TestWithParam<DriverInfo> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rec.driver().ok()) << "cannot load " << GetParam().name;
        rec.world.windowClass = GetParam().windowClass;
    }
    Driver& d() { return rec.driver(); }
    World& world() { return rec.world; }
    Recorder rec{GetParam().name};
};

TEST_P(Core, ContextsAreIndependentAndReleased) {
    PlayerContext* a = d().InitPlayer();
    PlayerContext* b = d().InitPlayer();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(world().Count("FindWindowA"), 0) << "InitPlayer looks nothing up";
    // A launch through one context leaves the other's guard untouched.
    world().present = false;
    d().StartPlayer(a, "C:\\player.exe");
    d().StartPlayer(b, "C:\\player.exe");
    EXPECT_EQ(world().Count("ShellExecuteA"), 2);
    world().Clear();
    d().DestroyPlayer(a);
    d().DestroyPlayer(b);
    EXPECT_EQ(world().Calls(), (std::vector<std::string>{"HeapFree", "HeapFree"}));
}

TEST_P(Core, ContextAllocationFailureAndNullRelease) {
    world().heapFails = true;
    EXPECT_EQ(d().InitPlayer(), nullptr);
    world().Clear();
    d().DestroyPlayer(nullptr);
    EXPECT_TRUE(world().log.empty()) << "releasing a null context calls nothing";
}

TEST_P(Core, ConstantStringsWithAndWithoutThePlayer) {
    for (bool present : {false, true}) {
        world().present = present;
        world().Clear();
        struct {
            int(WINAPI* fn)(char*, int);
            const char* expected;
        } rows[] = {{d().GetPlayerName, GetParam().playerName}, {d().GetEXE, GetParam().exeName}};
        for (auto& row : rows) {
            char buf[64];
            memset(buf, '#', sizeof buf);
            row.fn(buf, 3);  // the second argument is not a capacity: the whole string is copied
            size_t n = strlen(row.expected);
            EXPECT_EQ(memcmp(buf, row.expected, n + 1), 0) << row.expected;
            EXPECT_EQ(buf[n + 1], '#') << "nothing is written past the terminator";
            row.fn(nullptr, 0);  // must not crash
        }
        EXPECT_TRUE(world().log.empty()) << "the strings need no lookup";
    }
}

TEST_P(Core, SongTitleBadBuffersAndAbsentWindow) {
    PlayerContext* ctx = d().InitPlayer();
    world().Clear();
    char buf[8];
    for (int capacity : {0, -1, INT_MIN}) {
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(d().GetSongTitle(ctx, buf, capacity), 0);
        EXPECT_EQ(buf[0], '#') << "capacity " << capacity << " writes nothing";
    }
    EXPECT_EQ(d().GetSongTitle(ctx, nullptr, 100), 0);
    EXPECT_TRUE(world().log.empty()) << "bad buffers are refused before any lookup";

    world().present = false;
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(d().GetSongTitle(ctx, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 0);

    // The W form refuses the same buffers and leaves the same empty string.
    world().present = true;
    world().Clear();
    wchar_t wide[8];
    for (int capacity : {0, -1, INT_MIN}) {
        wmemset(wide, L'#', 8);
        EXPECT_EQ(d().GetSongTitleW(ctx, wide, capacity), 0);
        EXPECT_EQ(wide[0], L'#') << "capacity " << capacity << " writes nothing";
    }
    EXPECT_EQ(d().GetSongTitleW(ctx, nullptr, 100), 0);
    EXPECT_TRUE(world().log.empty()) << "bad wide buffers are refused before any lookup";
    world().present = false;
    wmemset(wide, L'#', 8);
    EXPECT_EQ(d().GetSongTitleW(ctx, wide, 8), 0);
    EXPECT_EQ(wide[0], 0);
    for (const std::string& fn : world().Calls()) EXPECT_EQ(fn, "FindWindowA") << "nothing after the lookup";
    d().DestroyPlayer(ctx);
}

// Puts a title where the driver reads it, in both forms: the companion's caption, Winamp's caption
// before its marker, the text of Nerine's title window.
void ShowTitle(World& w, const char* driver, const std::string& ansi, const std::wstring& wide) {
    bool winamp = strcmp(driver, "kestrel") == 0;
    w.caption = winamp ? ansi + " - Winamp" : ansi;
    w.captionW = winamp ? wide + L" - Winamp" : wide;
    w.titleText = ansi;
    w.titleTextW = wide;
    if (strcmp(driver, "nerine") == 0) w.Answer(WM_USER + 3, 25, 0, reinterpret_cast<LRESULT>(kTitleWnd));
}

// The W form makes the A form's calls in the same order, with the same arguments and the same
// result; only the reading calls are their W twins.
TEST_P(Core, SongTitleWMakesTheCallsOfTheAForm) {
    ShowTitle(world(), GetParam().name, "Artist - Song", L"Artist - Song");
    for (int capacity : {64, 5}) {
        world().Clear();
        char ansi[64];
        int a = d().GetSongTitle(nullptr, ansi, capacity);
        std::vector<Call> calls = world().log;
        world().Clear();
        wchar_t wide[64];
        EXPECT_EQ(d().GetSongTitleW(nullptr, wide, capacity), a) << "capacity " << capacity;
        EXPECT_EQ(std::wstring(wide), std::wstring(ansi, ansi + strlen(ansi))) << "capacity " << capacity;
        ASSERT_EQ(world().log.size(), calls.size()) << "capacity " << capacity;
        for (size_t i = 0; i < calls.size(); ++i) {
            const Call& w = world().log[i];
            const Call& c = calls[i];
            std::string twin = c.fn == "GetWindowTextA"                        ? "GetWindowTextW"
                               : c.fn == "SendMessageA" && c.msg == WM_GETTEXT ? "SendMessageW"
                                                                               : c.fn;
            EXPECT_EQ(w.fn, twin) << "call " << i;
            EXPECT_EQ(w.hwnd, c.hwnd) << "call " << i;
            EXPECT_EQ(w.msg, c.msg) << "call " << i;
            EXPECT_EQ(w.wp, c.wp) << "call " << i << ": the capacity, in units";
            EXPECT_EQ(w.arg[2], c.arg[2]) << "call " << i;
            if (c.msg == WM_GETTEXT) {
                EXPECT_EQ(w.lp, reinterpret_cast<LPARAM>(wide)) << "into the host's buffer";
            }
        }
    }
}

// The window manager cuts by units; the driver never leaves the first half of a surrogate pair at
// the end. Title: a, U+1F3B5, U+1F3B5, b (six units).
TEST_P(Core, SongTitleWNeverSplitsASurrogatePair) {
    const std::wstring title = L"a\xD83C\xDFB5\xD83C\xDFB5z";
    ShowTitle(world(), GetParam().name, "a??z", title);
    struct {
        int capacity;
        std::wstring expected;
    } rows[] = {
        {1, L""},
        {2, L"a"},
        {3, L"a"},  // a and the high half would fit: the pair is left out whole
        {4, L"a\xD83C\xDFB5"},
        {5, L"a\xD83C\xDFB5"},
        {6, L"a\xD83C\xDFB5\xD83C\xDFB5"},
        {7, title},
        {8, title},
    };
    for (auto& row : rows) {
        wchar_t buf[16];
        wmemset(buf, L'#', 16);
        EXPECT_EQ(d().GetSongTitleW(nullptr, buf, row.capacity), static_cast<int>(row.expected.size()))
            << "capacity " << row.capacity;
        EXPECT_EQ(std::wstring(buf), row.expected) << "capacity " << row.capacity;
        EXPECT_EQ(buf[row.capacity], L'#') << "nothing beyond the capacity " << row.capacity;
    }
    // A lone low half at the cut is not a pair's first half: it stays.
    ShowTitle(world(), GetParam().name, "a?b", L"a\xDFB5z");
    wchar_t buf[3];
    EXPECT_EQ(d().GetSongTitleW(nullptr, buf, 3), 2);
    EXPECT_EQ(std::wstring(buf), L"a\xDFB5");
}

TEST_P(Core, UnservedOptionIdsTouchNothing) {
    for (int option : {0, 3, -1}) {
        for (bool present : {true, false}) {
            world().present = present;
            int value = 12345;
            EXPECT_EQ(d().GetPlayerOptions(nullptr, option, &value), 0);
            EXPECT_EQ(value, 12345);
        }
    }
}

TEST_P(Core, IsPlayerOpenedFollowsTheWindowWhateverTheContext) {
    PlayerContext* ctx = d().InitPlayer();
    PlayerContext other{};
    world().Clear();
    for (PlayerContext* c : {ctx, &other, static_cast<PlayerContext*>(nullptr)}) {
        world().present = true;
        EXPECT_EQ(d().isPlayerOpened(c), 1);
        world().present = false;
        EXPECT_EQ(d().isPlayerOpened(c), 0);
    }
    ASSERT_FALSE(world().log.empty());
    EXPECT_EQ(world().log[0].text, GetParam().windowClass);
    EXPECT_EQ(world().log[0].arg[1], 0u) << "looked up by class alone";
    d().DestroyPlayer(ctx);
}

// StartPlayer with scripted clock readings. Each row: readings for successive calls with the window
// absent, and whether each call launched.
struct GuardCase {
    const char* what;
    std::vector<LONGLONG> calls;  // the clock at each call (a launch reads it once more, the same value)
    std::vector<bool> launched;
};

TEST_P(Core, LaunchGuard) {
    constexpr LONGLONG k2038 = 2147483648LL;  // 2038-01-19 03:14:08 UTC
    const GuardCase cases[] = {
        {"fresh, same second, +5, +6", {1000000, 1000000, 1000005, 1000006}, {true, false, false, true}},
        {"clock set back an hour",
         {1700000000, 1700000000 - 3600, 1700000005, 1700000006},
         {true, false, false, true}},
        {"across 2038", {k2038 - 3, k2038 + 2, k2038 + 3}, {true, false, true}},
        {"fresh after 2038", {k2038 + 100, k2038 + 105, k2038 + 106}, {true, false, true}},
        {"far future", {k2038 * 8, k2038 * 8 + 6}, {true, true}},
        {"set back across 2038",
         {k2038 + 10, k2038 - 10, k2038 + 15, k2038 + 16},
         {true, false, false, true}},
    };
    world().present = false;
    for (const GuardCase& c : cases) {
        PlayerContext* ctx = d().InitPlayer();
        for (size_t i = 0; i < c.calls.size(); ++i) {
            world().Clear();
            world().readings = {c.calls[i], c.calls[i]};
            d().StartPlayer(ctx, "C:\\Players\\player.exe");
            EXPECT_EQ(world().Count("ShellExecuteA"), c.launched[i] ? 1 : 0) << c.what << ", call " << i;
            EXPECT_EQ(world().Count("GetSystemTimeAsFileTime"), c.launched[i] ? 2 : 1)
                << c.what << ", call " << i;
        }
        d().DestroyPlayer(ctx);
    }
}

// The shell's arguments: the host's path, unchanged, and nothing else.
void ExpectShellArguments(const Call& shell, const void* path) {
    EXPECT_EQ(shell.arg[0], 0u);                                // no owner window
    EXPECT_EQ(shell.arg[1], 0u);                                // the file's default action
    EXPECT_EQ(shell.arg[2], reinterpret_cast<UINT_PTR>(path));  // the host's path, unchanged
    EXPECT_EQ(shell.arg[3], 0u);
    EXPECT_EQ(shell.arg[4], 0u);
    EXPECT_EQ(shell.arg[5], static_cast<UINT_PTR>(SW_SHOWNORMAL));
}

TEST_P(Core, LaunchRequestAndGuardCountFromItsReturn) {
    world().present = false;
    PlayerContext* ctx = d().InitPlayer();
    world().Clear();
    // The launch request takes 3 seconds: the guard counts from the reading after it.
    world().readings = {5000, 5003};
    const char* path = "C:\\Program Files\\Player\\player.exe";
    EXPECT_NE(d().StartPlayer(ctx, path), 0);
    std::vector<std::string> expected = {"FindWindowA", "GetSystemTimeAsFileTime", "ShellExecuteA",
                                         "GetSystemTimeAsFileTime"};
    ASSERT_EQ(world().Calls(), expected);
    ExpectShellArguments(world().log[2], path);
    for (LONGLONG at : {5006LL, 5008LL}) {
        world().Clear();
        world().readings = {at};
        EXPECT_NE(d().StartPlayer(ctx, path), 0);
        EXPECT_EQ(world().Count("ShellExecuteA"), 0) << "at " << at;
    }
    world().Clear();
    world().readings = {5009, 5009};
    d().StartPlayer(ctx, path);
    EXPECT_EQ(world().Count("ShellExecuteA"), 1);
    d().DestroyPlayer(ctx);
}

TEST_P(Core, RunningPlayerIsNotLaunchedAndClockNotRead) {
    PlayerContext* ctx = d().InitPlayer();
    world().Clear();
    EXPECT_NE(d().StartPlayer(ctx, "C:\\player.exe"), 0);
    EXPECT_EQ(world().Calls(), std::vector<std::string>{"FindWindowA"});
    // The guard is still fresh: with the window gone the next call launches at once.
    world().present = false;
    world().Clear();
    d().StartPlayer(ctx, "C:\\player.exe");
    EXPECT_EQ(world().Count("ShellExecuteA"), 1);
    d().DestroyPlayer(ctx);
}

TEST_P(Core, StartPlayerWithoutContextOrPathLaunchesNothing) {
    world().present = false;
    PlayerContext* ctx = d().InitPlayer();
    d().StartPlayer(nullptr, "C:\\player.exe");
    d().StartPlayer(ctx, nullptr);
    EXPECT_EQ(world().Count("ShellExecuteA"), 0);
    world().Clear();
    d().StartPlayer(ctx, "C:\\player.exe");
    EXPECT_EQ(world().Count("ShellExecuteA"), 1) << "the refused calls left the guard fresh";
    d().DestroyPlayer(ctx);
}

// The two launch forms share one guard in the context: each row is a call through StartPlayer (A)
// or StartPlayerW (W) at a clock reading, with the window absent, and whether it launched.
TEST_P(Core, LaunchGuardIsSharedByTheAAndTheWForm) {
    const char pathA[] = "C:\\Players\\player.exe";
    const wchar_t pathW[] = L"C:\\\u041f\u043b\u0435\u0435\u0440\\\u30d7\u30ec\u30fc\u30e4.exe";
    struct Step {
        char form;
        LONGLONG clock;
        bool launched;
    };
    const std::vector<Step> cases[] = {
        {{'W', 1000000, true},
         {'A', 1000000, false},
         {'A', 1000005, false},
         {'W', 1000005, false},
         {'A', 1000006, true},
         {'W', 1000011, false},
         {'W', 1000012, true}},
        {{'A', 2000000, true}, {'W', 2000003, false}, {'W', 2000006, true}},
        {{'W', 1700000000, true}, {'A', 1700000000 - 3600, false}, {'W', 1700000006, true}},
    };
    world().present = false;
    for (const auto& steps : cases) {
        PlayerContext* ctx = d().InitPlayer();
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            world().Clear();
            world().readings = {step.clock, step.clock};
            EXPECT_NE(step.form == 'W' ? d().StartPlayerW(ctx, pathW) : d().StartPlayer(ctx, pathA), 0);
            EXPECT_EQ(world().Count("ShellExecuteW"), step.form == 'W' && step.launched ? 1 : 0)
                << "step " << i;
            EXPECT_EQ(world().Count("ShellExecuteA"), step.form == 'A' && step.launched ? 1 : 0)
                << "step " << i;
        }
        d().DestroyPlayer(ctx);
    }
}

TEST_P(Core, StartPlayerWHandsTheWidePathToTheShell) {
    PlayerContext* ctx = d().InitPlayer();
    world().Clear();
    // Running: nothing but the lookup, the clock not read.
    EXPECT_NE(d().StartPlayerW(ctx, L"C:\\player.exe"), 0);
    EXPECT_EQ(world().Calls(), std::vector<std::string>{"FindWindowA"});
    EXPECT_EQ(world().log[0].text, GetParam().windowClass);

    world().present = false;
    d().StartPlayerW(nullptr, L"C:\\player.exe");
    d().StartPlayerW(ctx, nullptr);
    EXPECT_EQ(world().Count("ShellExecuteW") + world().Count("ShellExecuteA"), 0) << "no context or no path";

    world().Clear();
    world().readings = {5000, 5003};
    const wchar_t path[] =
        L"C:\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b\\\u6771\u4eac\\player.exe";
    EXPECT_EQ(d().StartPlayerW(ctx, path), 5003) << "the reading after the launch";
    std::vector<std::string> expected = {"FindWindowA", "GetSystemTimeAsFileTime", "ShellExecuteW",
                                         "GetSystemTimeAsFileTime"};
    ASSERT_EQ(world().Calls(), expected);
    const Call& shell = world().log[2];
    ExpectShellArguments(shell, path);
    EXPECT_EQ(
        shell.text,
        "C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD1\x8B\\\xE6\x9D\xB1\xE4\xBA\xAC\\player.exe");
    d().DestroyPlayer(ctx);
}

// BringPlayerToFront, seen through Eject: the activation block, in exactly this order.
std::vector<std::string> ActivationBlock(const World& w, size_t* at) {
    std::vector<std::string> calls = w.Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "GetForegroundWindow") {
            *at = i;
            auto first = calls.begin() + static_cast<std::ptrdiff_t>(i) - 1;
            auto last = calls.begin() + static_cast<std::ptrdiff_t>(std::min(calls.size(), i + 6));
            return std::vector<std::string>(first, last);
        }
    }
    return {};
}

TEST_P(Core, ForegroundActivationOrder) {
    struct {
        const char* what;
        HWND foreground;
        DWORD foregroundThread;
    } rows[] = {
        {"another thread's window", kForegroundWnd, kForegroundThread},
        {"no foreground window", nullptr, 0},
        {"this thread's own window", kForegroundWnd, kSelfThread},
    };
    for (auto& row : rows) {
        world().foreground = row.foreground;
        world().foregroundThread = row.foregroundThread;
        world().Clear();
        d().Eject(nullptr);
        size_t at = 0;
        std::vector<std::string> block = ActivationBlock(world(), &at);
        std::vector<std::string> expected = {
            "FindWindowA",       "GetForegroundWindow", "GetCurrentThreadId", "GetWindowThreadProcessId",
            "AttachThreadInput", "SetForegroundWindow", "AttachThreadInput"};
        ASSERT_EQ(block, expected) << row.what;
        const auto& log = world().log;
        EXPECT_EQ(log[at + 2].hwnd, row.foreground) << row.what;
        EXPECT_EQ(log[at + 2].arg[1], 0u) << "no process id is asked for";
        for (size_t i : {at + 3, at + 5}) {
            EXPECT_EQ(log[i].arg[0], kSelfThread) << row.what;
            EXPECT_EQ(log[i].arg[1], row.foregroundThread) << row.what;
        }
        EXPECT_EQ(log[at + 3].arg[2], 1u);
        EXPECT_EQ(log[at + 5].arg[2], 0u);
        EXPECT_EQ(log[at + 4].hwnd, kPlayerWnd);
    }
    // Without the window nothing follows the lookup.
    world().present = false;
    world().Clear();
    d().Eject(nullptr);
    for (const std::string& fn : world().Calls()) EXPECT_EQ(fn, "FindWindowA");
}

// The drivers that find their player by a window; the media-session driver's suites are its own.
std::vector<DriverInfo> WindowDrivers() {
    std::vector<DriverInfo> drivers;
    for (const DriverInfo& d : kDrivers)
        if (d.protocol != Protocol::MediaSession) drivers.push_back(d);
    return drivers;
}

INSTANTIATE_TEST_SUITE_P(AllDrivers, Core, ::testing::ValuesIn(WindowDrivers()),
                         [](const ::testing::TestParamInfo<DriverInfo>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
