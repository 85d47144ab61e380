// simplayer as a host author runs it: without a driver, asked directly through its window.
#include <gtest/gtest.h>

#include <string>

#include "sim_session.h"

namespace {

// The companion protocol's state query, and foobar2000's and the WMP companion's numbers for it.
constexpr UINT kGetState = WM_USER + 8;
constexpr int kGrebeStopped = 0;
constexpr int kGrebePlaying = 2;
constexpr int kGxpPaused = 2;
constexpr int kGxpPlaying = 3;

// One simulator process, started with a command line and an environment of its own; ended, if it
// still runs, with the test.
class Process : public SimProcess {
  public:
    // path: the Windows path of the program; the kit itself is in the dist directory, its copies
    // named after each player in the sim directory.
    Process(const std::string& path, const std::string& args, const char* envOptions = nullptr) {
        Start(path, args, envOptions);
    }
};

HWND WaitForWindow(const char* windowClass) {
    HWND window = nullptr;
    WaitUntil([&] { return (window = FindWindowA(windowClass, nullptr)) != nullptr; }, 10000);
    return window;
}

TEST(Simplayer, RefusesBadOptionsWithExitCode2) {
    const char* rows[] = {"--player kestrel --bogus",    "--player nosuch",
                          "--player grebe --volume 256", "--player grebe --state spinning",
                          "--player grebe --track 5",    "--player grebe --repeat"};
    for (const char* args : rows) {
        Process p(DistPath("simplayer.exe"), args);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.ExitCode(10000), 2) << args;
    }
    EXPECT_EQ(FindWindowA("MVS_REMOTE_CONTROL", nullptr), nullptr) << "no window for a refused start";
}

TEST(Simplayer, PlayerChosenByItsOwnFileNameAndEnvironmentYieldsToTheCommandLine) {
    // No arguments at all, as the shell starts it: the file name picks the player, the environment
    // carries the options.
    Process p(SimPath("gxplayer.exe"), "", "--state paused --lifetime 30");
    ASSERT_TRUE(p.started());
    HWND window = WaitForWindow("GXPMVSRC_WINDOW");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageA(window, kGetState, 0, 0), kGxpPaused);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.ExitCode(10000), 0);

    Process q(SimPath("gxplayer.exe"), "--state playing", "--state paused --lifetime 30");
    ASSERT_TRUE(q.started());
    window = WaitForWindow("GXPMVSRC_WINDOW");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageA(window, kGetState, 0, 0), kGxpPlaying) << "the command line wins";
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(q.ExitCode(10000), 0);
}

TEST(Simplayer, LifetimeEndsItByItself) {
    Process p(DistPath("simplayer.exe"), "--player kestrel --lifetime 2");
    ASSERT_TRUE(p.started());
    ASSERT_NE(WaitForWindow("Winamp v1.x"), nullptr);
    EXPECT_EQ(p.ExitCode(15000), 0);
    EXPECT_EQ(FindWindowA("Winamp v1.x", nullptr), nullptr);
}

// The companion's title: it sets its window text when asked to.
std::string CompanionTitle(HWND window) {
    SendMessageA(window, WM_USER + 15, 0, 0);
    char title[128] = "";
    GetWindowTextA(window, title, sizeof title);
    return title;
}

TEST(Simplayer, LastTrackEndsInStopUnlessRepeatIsOn) {
    struct {
        const char* repeat;
        int state;          // after the last track's end
        const char* title;  // the track then
    } rows[] = {{"0", kGrebeStopped, "Mira Kestane - Northbound"},
                {"1", kGrebePlaying, "Nadia Vell - Harbour Lights"}};
    for (auto& row : rows) {
        // Track 4, the last, is 166 s long: start a second before its end.
        Process p(
            DistPath("simplayer.exe"),
            std::string("--player grebe --track 4 --position 165 --lifetime 30 --repeat ") + row.repeat);
        ASSERT_TRUE(p.started());
        HWND window = WaitForWindow("MVS_REMOTE_CONTROL");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(CompanionTitle(window), "Mira Kestane - Northbound");
        EXPECT_TRUE(WaitUntil(
            [&] {
                return SendMessageA(window, kGetState, 0, 0) == row.state &&
                       CompanionTitle(window) == row.title;
            },
            8000))
            << "repeat " << row.repeat;
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(p.ExitCode(10000), 0);
    }
}

}  // namespace
