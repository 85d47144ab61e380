// simplayer as a host author runs it: without a driver, asked directly through its window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_run.h"
#include "model.h"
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
    const char* rows[] = {"--player kestrel --bogus",         "--player nosuch",
                          "--player grebe --volume 256",      "--player grebe --state spinning",
                          "--player grebe --track 5",         "--player grebe --repeat",
                          "--player grebe --playlist klingon"};
    for (const char* args : rows) {
        Process p(DistPath("simplayer.exe"), args);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.ExitCode(10000), 2) << args;
    }
    EXPECT_EQ(FindWindowA("MVS_REMOTE_CONTROL", nullptr), nullptr) << "no window for a refused start";
}

// What it says reaches stdout and stderr (here pipes): every option with its default for --help; for
// a bad start, the offending word and what to do.
TEST(Simplayer, HelpAndMessagesReachThePipes) {
    Result help = HostAt(DistPath("simplayer.exe"), {"--help"}, 10000);
    EXPECT_EQ(help.code, 0u);
    EXPECT_EQ(help.err, "");
    for (const char* option :
         {"--player", "--state", "--track", "--position", "--volume", "--repeat", "--shuffle", "--playlist",
          "--frozen", "--lifetime", "--title-window", "--help"}) {
        const size_t at = help.out.find(std::string(" ") + option + " ");
        ASSERT_NE(at, std::string::npos) << option << " in " << help.out;
        if (std::string(option) != "--help") {
            EXPECT_NE(help.out.find("(default: ", at), std::string::npos) << option;
        }
    }
    struct Case {
        const char* path;
        std::vector<std::string> args;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"simplayer.exe", {"--bogus"}, {"--bogus", "simplayer --help"}},
        {"simplayer.exe", {"--player", "grebe", "--volume", "256"}, {"'256'", "--volume"}},
        {"simplayer.exe", {"--player", "nosuch"}, {"unknown player nosuch", "--player kestrel|"}},
        // Started by its own name, as a driver's StartPlayer would start it: which player is it?
        {"simplayer.exe", {}, {"simplayer, names no player", "--player", "SIMPLAYER_OPTIONS", "winamp.exe"}},
    };
    for (const Case& c : cases) {
        Result r = HostAt(DistPath(c.path), c.args, 10000);
        EXPECT_EQ(r.code, 2u);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("simplayer: ", 0), 0u) << r.err;
        for (const std::string& t : c.tokens) EXPECT_TRUE(Contains(r.err, t)) << t << " in " << r.err;
    }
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

// The second playlist exists so that an ANSI read loses something: every title is outside the Western
// code page, and no single ANSI code page holds the whole playlist.
TEST(Simplayer, UnicodePlaylistLiesOutsideEveryAnsiCodePage) {
    auto fits = [](UINT codePage, const std::wstring& text) {
        BOOL lost = FALSE;
        int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0, nullptr, &lost);
        return n > 0 && !lost;
    };
    for (const sim::Track& t : sim::kUnicodePlaylist) EXPECT_FALSE(fits(1252, WideOf(t.name))) << t.name;
    for (UINT cp :
         {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u}) {
        ASSERT_TRUE(IsValidCodePage(cp)) << cp;
        bool whole = true;
        for (const sim::Track& t : sim::kUnicodePlaylist) whole = whole && fits(cp, WideOf(t.name));
        EXPECT_FALSE(whole) << "code page " << cp << " holds every title";
    }
    const std::wstring last = WideOf(sim::kUnicodePlaylist[sim::kTrackCount - 1].name);
    EXPECT_NE(last.find(L"\xD83C\xDFB5"), std::wstring::npos) << "U+1F3B5 as its surrogate pair";
}

// The windows are Unicode windows and hold the title whole, whichever protocol carries it: the
// companion's own text, Winamp's caption, Nerine's title window.
TEST(Simplayer, UnicodeWindowsHoldTheTitleWhole) {
    const std::wstring title = WideOf(sim::kUnicodePlaylist[3].name);
    struct {
        const char* player;
        const char* windowClass;
        std::wstring text;
    } rows[] = {{"grebe", "MVS_REMOTE_CONTROL", title},
                {"kestrel", "Winamp v1.x", L"4. " + title + L" - Winamp"},
                {"nerine", "Nerine - Main Window", title}};
    for (auto& row : rows) {
        SCOPED_TRACE(row.player);
        Process p(DistPath("simplayer.exe"), std::string("--player ") + row.player +
                                                 " --playlist unicode --track 4 --frozen --lifetime 30");
        ASSERT_TRUE(p.started());
        HWND window = WaitForWindow(row.windowClass);
        ASSERT_NE(window, nullptr);
        HWND holder = window;
        if (!strcmp(row.player, "grebe")) SendMessageW(window, WM_USER + 15, 0, 0);  // RCM_UPDATETITLE
        if (!strcmp(row.player, "nerine"))  // NERINE_COMMAND, NERINE_GETTITLEWINDOW
            holder = reinterpret_cast<HWND>(SendMessageW(window, WM_USER + 3, 25, 0));
        ASSERT_NE(holder, nullptr);
        EXPECT_TRUE(IsWindowUnicode(holder));
        wchar_t text[128] = L"";
        EXPECT_EQ(GetWindowTextW(holder, text, 128), static_cast<int>(row.text.size()));
        EXPECT_EQ(std::wstring(text), row.text);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(p.ExitCode(10000), 0);
    }
}

}  // namespace
