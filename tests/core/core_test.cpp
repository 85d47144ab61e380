// What every driver shares: the context, the two constant strings, the launch guard, foreground
// activation and the answers to bad input from the host. Runs over every shipped driver.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>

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
    d().DestroyPlayer(ctx);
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
    const Call& shell = world().log[2];
    EXPECT_EQ(shell.arg[0], 0u);                                // no owner window
    EXPECT_EQ(shell.arg[1], 0u);                                // the file's default action
    EXPECT_EQ(shell.arg[2], reinterpret_cast<UINT_PTR>(path));  // the host's path, unchanged
    EXPECT_EQ(shell.arg[3], 0u);
    EXPECT_EQ(shell.arg[4], 0u);
    EXPECT_EQ(shell.arg[5], static_cast<UINT_PTR>(SW_SHOWNORMAL));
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

INSTANTIATE_TEST_SUITE_P(AllDrivers, Core, ::testing::ValuesIn(kDrivers),
                         [](const ::testing::TestParamInfo<DriverInfo>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
