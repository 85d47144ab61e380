// playerhost with the shipped drivers: without a player, and against simulated players started,
// steered and closed through the host, as a user would; a player that does not answer, interrupted.
// These cases hold every player's window class.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver_table.h"
#include "host_run.h"
#include "model.h"
#include "sim_session.h"

namespace {

// ---- the shipped drivers without a player -------------------------------------------------------

TEST(PlayerhostDrivers, StatusWithoutAPlayer) {
    for (const DriverInfo& d : kDrivers) {
        if (!Exists(DistPath(std::string(d.name) + ".dll"))) continue;
        for (bool byOrdinal : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (byOrdinal ? " by ordinal" : " by name"));
            ASSERT_EQ(FindWindowA(d.windowClass, nullptr), nullptr) << "a stray player window";
            std::vector<std::string> args = {d.name, "status", "--json"};
            if (byOrdinal) args.push_back("--by-ordinal");
            Result r = Host(args);
            EXPECT_EQ(r.code, 1u) << r.err;
            EXPECT_EQ(r.out, std::string("{\"driver\":\"") + d.name + "\",\"player\":\"" + d.playerName +
                                 "\",\"exe\":\"" + d.exeName +
                                 "\",\"running\":false,\"title\":null,\"position\":null,\"length\":null,"
                                 "\"paused\":null,\"volume\":null,\"repeat\":null,\"shuffle\":null}\n");

            Result command = Host({d.name, "play-pause"});
            EXPECT_EQ(command.code, 1u);
            EXPECT_EQ(command.err, std::string("playerhost: ") + d.playerName + " is not running\n");
        }
    }
    // Without the window every driver's fall-back answers (Winamp 2.x counts as paused, a companion's
    // repeat reads off) are not shown as the player's state.
    for (const char* driver : {"kestrel.dll", "grebe"}) {
        Result r = Host({driver, "status"});
        EXPECT_EQ(r.code, 1u);
        EXPECT_TRUE(r.out.ends_with(
            ": running no, title n/a, n/a/n/a, paused n/a, volume n/a, repeat n/a, shuffle n/a\n"))
            << r.out;
    }
}

// ---- simulated players steered through the host ---------------------------------------------------

constexpr UINT kDiagEjectCount = WM_APP + 1;
constexpr UINT kDiagVolume = WM_APP + 2;

int Diagnostic(const char* windowClass, UINT message) {
    DWORD_PTR answer = 0;
    HWND w = FindWindowA(windowClass, nullptr);
    if (!w || !SendMessageTimeoutA(w, message, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return -1;
    return static_cast<int>(answer);
}

// Whatever a failed test leaves running is closed, and ended by its process id if it will not close.
class SimCleanup {
  public:
    explicit SimCleanup(const char* windowClass) : class_(windowClass) {}
    ~SimCleanup() {
        HWND w = FindWindowA(class_, nullptr);
        if (!w) return;
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        PostMessageA(w, WM_CLOSE, 0, 0);
        if (process && WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
        if (process) CloseHandle(process);
    }

  private:
    const char* class_;
};

// Starts the simulated player through the host, frozen at 0:42 of track 1, as a user would.
Result StartSim(const std::string& driver, const std::string& path, const std::string& more = "") {
    // The options reach the simulator through the environment, which the shell hands on.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS",
                            ("--lifetime 120 --frozen --track 1 --position 42 " + more).c_str());
    Result start = Host({driver, "start", path.find('\\') == std::string::npos ? SimPath(path) : path});
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);
    return start;
}

// Whether the built driver has the Unicode pair.
bool HasWidePair(const char* driver) {
    HMODULE m = LoadLibraryW(WideOf(DistPath(std::string(driver) + ".dll")).c_str());
    const bool wide = m && GetProcAddress(m, "StartPlayerW") && GetProcAddress(m, "GetSongTitleW");
    if (m) FreeLibrary(m);
    return wide;
}

TEST(PlayerhostSim, StartSteerAndCloseAWinamp) {
    constexpr char kClass[] = "Winamp v1.x";
    ASSERT_EQ(FindWindowA(kClass, nullptr), nullptr) << "a stray Winamp window";
    SimCleanup cleanup(kClass);
    const std::string title = std::string("1. ") + sim::kPlaylist[0].name;
    const int length = sim::kPlaylist[0].seconds;
    char clock[16];
    std::snprintf(clock, sizeof clock, "0:42/%d:%02d", length / 60, length % 60);

    Result start = StartSim("kestrel", "winamp.exe");
    ASSERT_EQ(start.code, 0u) << start.out << start.err;
    EXPECT_EQ(start.out, "Winamp 2.x: running yes, title \"" + title + "\", " + clock +
                             ", paused no, volume n/a, repeat off, shuffle off\n");

    Result pause = Host({"kestrel", "play-pause"});
    EXPECT_EQ(pause.code, 0u) << pause.err;
    EXPECT_TRUE(Contains(pause.out, "paused yes")) << pause.out;
    Result resume = Host({"--by-ordinal", "--json", "kestrel", "play-pause"});
    EXPECT_EQ(resume.code, 0u) << resume.err;
    EXPECT_TRUE(Contains(resume.out, "\"running\":true,\"title\":\"" + title + "\",\"position\":42,"))
        << resume.out;
    EXPECT_TRUE(Contains(resume.out, "\"paused\":false")) << resume.out;

    EXPECT_TRUE(Contains(Host({"kestrel", "repeat", "on"}).out, "repeat on, shuffle off"));
    EXPECT_TRUE(Contains(Host({"--by-ordinal", "kestrel", "shuffle", "on"}).out, "repeat on, shuffle on"));
    EXPECT_TRUE(Contains(Host({"kestrel", "repeat", "off"}).out, "repeat off, shuffle on"));
    EXPECT_TRUE(Contains(Host({"kestrel", "shuffle", "toggle"}).out, "repeat off, shuffle off"));

    EXPECT_EQ(Host({"kestrel", "volume", "77"}).code, 0u);
    EXPECT_EQ(Diagnostic(kClass, kDiagVolume), 77);
    EXPECT_EQ(Host({"kestrel", "eject"}).code, 0u);
    EXPECT_TRUE(WaitUntil([&] { return Diagnostic(kClass, kDiagEjectCount) == 1; }));

    DWORD pid = 0;
    GetWindowThreadProcessId(FindWindowA(kClass, nullptr), &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    Result close = Host({"kestrel", "close"});
    EXPECT_EQ(close.code, 0u) << close.err;
    EXPECT_TRUE(Contains(close.out, "running no, title n/a")) << close.out;
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    CloseHandle(process);
}

// The other drivers, those that are built, through the same host without knowing which is which:
// each option form read and set as far as it can be, each close as the driver does it.
TEST(PlayerhostSim, EveryOtherDriverThroughTheSameHost) {
    enum Form { kPointer, kResult, kNone };
    struct Row {
        const char* driver;
        const char* exe;
        const char* windowClass;
        Form form;
        bool closes;  // the companions' ClosePlayer leaves the player running
    };
    // Every row of the driver table but Winamp's, which the test above steers, and the media
    // sessions, which have no window.
    std::vector<Row> rows;
    for (const DriverInfo& d : kDrivers) {
        if (d.protocol == Protocol::WinampWindow || d.protocol == Protocol::MediaSession) continue;
        Form form = d.options == OptionForm::ThroughPointer   ? kPointer
                    : d.options == OptionForm::RepeatAsResult ? kResult
                                                              : kNone;
        rows.push_back({d.name, d.simExe, d.windowClass, form, d.closesPlayer});
    }
    ASSERT_FALSE(rows.empty());
    // Each step with what each form answers: the exit code, and what stdout (0) or stderr (4) shows.
    struct Step {
        std::vector<std::string> args;
        DWORD code[3];
        const char* shown[3];
    };
    const char* kNoOptions = "driver has no options: ";
    const Step steps[] = {
        {{"repeat", "on"}, {0, 0, 4}, {", repeat on, ", ", repeat on, ", kNoOptions}},
        // Asked again: a driver that flips the option instead of setting it must not be sent it.
        {{"repeat", "on"}, {0, 0, 4}, {", repeat on, ", ", repeat on, ", kNoOptions}},
        {{"repeat", "off"}, {0, 0, 4}, {", repeat off, ", ", repeat off, ", kNoOptions}},
        {{"--by-ordinal", "repeat", "toggle"}, {0, 0, 4}, {", repeat on, ", ", repeat on, ", kNoOptions}},
        {{"shuffle", "on"},
         {0, 4, 4},
         {", shuffle on", "cannot read shuffle, so it cannot set it on", kNoOptions}},
        {{"shuffle", "toggle"}, {0, 0, 4}, {", shuffle off", ", shuffle n/a", kNoOptions}},
    };
    int steered = 0;
    for (const Row& row : rows) {
        if (!Exists(DistPath(std::string(row.driver) + ".dll"))) continue;
        ++steered;
        SCOPED_TRACE(row.driver);
        ASSERT_EQ(FindWindowA(row.windowClass, nullptr), nullptr) << "a stray player window";
        SimCleanup cleanup(row.windowClass);
        Result start = StartSim(row.driver, row.exe);
        ASSERT_EQ(start.code, 0u) << start.out << start.err;
        EXPECT_TRUE(Contains(start.out, std::string(sim::kPlaylist[0].name) + "\", 0:42/")) << start.out;
        EXPECT_TRUE(Contains(start.out, ", paused no, ")) << start.out;
        EXPECT_TRUE(
            Contains(start.out, row.form == kNone ? "repeat n/a, shuffle n/a" : "repeat off, shuffle "))
            << start.out;

        EXPECT_TRUE(Contains(Host({row.driver, "play-pause"}).out, ", paused yes, "));
        EXPECT_TRUE(Contains(Host({"--by-ordinal", row.driver, "play-pause"}).out, ", paused no, "));
        for (const Step& step : steps) {
            std::string shown;
            for (const std::string& a : step.args) shown += a + " ";
            SCOPED_TRACE(shown);
            std::vector<std::string> args = step.args;
            args.insert(args.end() - 2, row.driver);
            Result r = Host(args);
            EXPECT_EQ(r.code, step.code[row.form]) << r.err;
            EXPECT_TRUE(Contains(step.code[row.form] ? r.err : r.out, step.shown[row.form]))
                << r.out << r.err;
        }

        Result close = Host({row.driver, "close"});
        if (row.closes) {
            EXPECT_EQ(close.code, 0u) << close.err;
            EXPECT_TRUE(Contains(close.out, "running no")) << close.out;
        } else {
            ExpectRefused(close, 4, {"cannot close the player"});
            EXPECT_NE(FindWindowA(row.windowClass, nullptr), nullptr) << "nothing else is sent";
        }
    }
    EXPECT_GT(steered, 0) << "no driver of the table was built";
}

// A player installed in a folder named outside the ANSI code page starts through StartPlayerW, and
// its Japanese title comes out whole through status, --format and --json (a driver without the pair
// is refused before anything is launched).
TEST(PlayerhostSim, PlayerInAFolderNamedOutsideTheCodePage) {
    constexpr char kClass[] = "Winamp v1.x";
    ASSERT_EQ(FindWindowA(kClass, nullptr), nullptr) << "a stray Winamp window";
    SimCleanup cleanup(kClass);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string dir = Utf8Of(temp) +
                            "\xd0\x9f\xd0\xbb\xd0\xb5\xd0\xb5\xd1\x80 \xe9\x9f\xb3\xe6\xa5\xbd_" +
                            std::to_string(GetCurrentProcessId());
    const std::string exe = dir + "\\winamp.exe";
    CreateDirectoryW(WideOf(dir).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(WideOf(SimPath("winamp.exe")).c_str(), WideOf(exe).c_str(), FALSE));
    Result start = StartSim("kestrel", exe, "--playlist unicode --track 3");
    if (HasWidePair("kestrel")) {
        const std::string title = std::string("3. ") + sim::kUnicodePlaylist[2].name;
        EXPECT_EQ(start.code, 0u) << start.err;
        EXPECT_TRUE(Contains(start.out, "running yes, title \"" + title + "\"")) << start.out;
        EXPECT_EQ(Host({"--format", "{title}", "kestrel", "status"}).out, title + "\n");
        Result json = Host({"--json", "kestrel", "status"});
        EXPECT_EQ(nlohmann::json::parse(json.out).at("title"), title);
        for (char c : json.out) EXPECT_TRUE(c > 0 && c < 0x7f) << json.out;
        EXPECT_EQ(Host({"kestrel", "close"}).code, 0u);
    } else {
        ExpectRefused(start, 4, {"kestrel has no StartPlayerW"});
        EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);
    }
    WaitUntil([&] { return DeleteFileW(WideOf(exe).c_str()) != 0; });
    RemoveDirectoryW(WideOf(dir).c_str());
}

// simplayer.exe by its own name plays no player: started through the host, its message reaches the
// console the host runs in, and the host says that the player did not start.
TEST(PlayerhostSim, SimplayerThatPlaysNoPlayerSaysSoOnTheHostsConsole) {
    ASSERT_EQ(FindWindowA("Winamp v1.x", nullptr), nullptr) << "a stray Winamp window";
    HostProcess::Options options;
    options.console = true;
    options.pipes = false;
    options.timeoutMs = 30000;
    HostProcess host(HostPath(), {"--wait", "10", "kestrel", "start", DistPath("simplayer.exe")}, options);
    std::string screen;
    EXPECT_TRUE(WaitUntil(
        [&] {
            screen.clear();
            for (const std::wstring& row : host.ConsoleRows(8)) screen += Utf8Of(row) + "\n";
            return Contains(screen, "names no player");
        },
        10000))
        << screen;
    EXPECT_TRUE(Contains(screen, "simplayer: ")) << screen;
    EXPECT_EQ(host.Finish().code, 1u);
}

// ---- list, auto and watch against simulated players -------------------------------------------------

struct SimRow {
    const char* driver;
    const char* exe;
    const char* windowClass;
};
constexpr SimRow kKestrelSim{"kestrel", "winamp.exe", "Winamp v1.x"};
constexpr SimRow kGrebeSim{"grebe", "foobar2000.exe", "MVS_REMOTE_CONTROL"};

// Zero, then one, then two players running: list marks exactly those, and auto takes the first of
// them in list's order (grebe before kestrel, whichever started first).
TEST(PlayerhostAuto, ZeroOneAndTwoPlayersRunning) {
    std::vector<const DriverInfo*> built;
    for (const DriverInfo& d : kDrivers)
        if (Exists(DistPath(std::string(d.name) + ".dll"))) built.push_back(&d);
    std::sort(built.begin(), built.end(), [](auto a, auto b) { return std::string(a->name) < b->name; });
    for (const SimRow* row : {&kKestrelSim, &kGrebeSim})
        if (!Exists(DistPath(std::string(row->driver) + ".dll"))) GTEST_SKIP() << row->driver << " not built";
    auto expectList = [&](const std::set<std::string>& running) {
        Result r = Host({"list"});
        EXPECT_EQ(r.code, 0u) << r.err;
        std::string expected;
        for (const DriverInfo* d : built)
            expected += std::string(d->name) + ".dll: " + d->playerName +
                        (*d->exeName ? std::string(", ") + d->exeName : std::string()) + ", running " +
                        (running.count(d->name) ? "yes" : "no") + "\n";
        EXPECT_EQ(r.out, expected);
        Result json = Host({"--json", "list"});
        std::vector<std::string> lines = Lines(json.out);
        ASSERT_EQ(lines.size(), built.size()) << json.out;
        for (size_t i = 0; i < lines.size(); ++i) {
            nlohmann::json j = nlohmann::json::parse(lines[i]);
            EXPECT_EQ(j.at("driver"), built[i]->name);
            EXPECT_EQ(j.at("exe"), built[i]->exeName);
            EXPECT_EQ(j.at("running"), running.count(built[i]->name) == 1);
        }
    };

    for (const SimRow* row : {&kKestrelSim, &kGrebeSim})
        ASSERT_EQ(FindWindowA(row->windowClass, nullptr), nullptr) << "a stray player window";
    expectList({});
    Result none = Host({"auto", "status"});
    EXPECT_EQ(none.code, 1u);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(Contains(none.err, "auto: no player is running (asked ")) << none.err;

    SimCleanup kestrel(kKestrelSim.windowClass);
    ASSERT_EQ(StartSim("kestrel", "winamp.exe").code, 0u);
    expectList({"kestrel"});
    Result one = Host({"auto", "status", "--format", "{driver} {player} {position}"});
    EXPECT_EQ(one.code, 0u) << one.err;
    EXPECT_EQ(one.out, "kestrel Winamp 2.x 0:42\n");
    EXPECT_TRUE(Contains(Host({"auto", "play-pause"}).out, "Winamp 2.x: running yes, "));
    EXPECT_TRUE(Contains(Host({"kestrel", "status"}).out, ", paused yes, "));

    SimCleanup grebe(kGrebeSim.windowClass);
    ASSERT_EQ(StartSim("grebe", "foobar2000.exe").code, 0u);
    expectList({"kestrel", "grebe"});
    Result two = Host({"--by-ordinal", "auto", "watch", "--count", "1", "--format", "{driver} {running}"});
    EXPECT_EQ(two.code, 0u) << two.err;
    EXPECT_EQ(two.out, "grebe yes\n");
    Result paused = Host({"auto", "play-pause", "--json"});
    nlohmann::json j = nlohmann::json::parse(paused.out);
    EXPECT_EQ(j.at("driver"), "grebe");  // which driver answered
    EXPECT_EQ(j.at("player"), "foobar2000");
    EXPECT_TRUE(Contains(Host({"kestrel", "status"}).out, ", paused yes, "));  // still as it was
}

// A frozen player gives the same line every second: --follow prints it once, and again only when a
// command from elsewhere changes the title.
TEST(PlayerhostWatch, FollowPrintsOnlyChanges) {
    ASSERT_EQ(FindWindowA(kKestrelSim.windowClass, nullptr), nullptr) << "a stray Winamp window";
    SimCleanup cleanup(kKestrelSim.windowClass);
    ASSERT_EQ(StartSim("kestrel", "winamp.exe").code, 0u);
    Result watch;
    std::thread watcher([&] {
        watch = Host({"kestrel", "watch", "--follow", "--count", "2", "--format", "{title}"});
    });
    Sleep(3500);  // three more readings of the unchanged player
    Result next = Host({"kestrel", "next"});
    watcher.join();
    EXPECT_EQ(next.code, 0u) << next.err;
    EXPECT_EQ(watch.code, 0u) << watch.err;
    EXPECT_EQ(watch.out,
              std::string("1. ") + sim::kPlaylist[0].name + "\n2. " + sim::kPlaylist[1].name + "\n");
}

// A Winamp window whose thread stops answering, here in the test's own process: every send to it
// waits for good. Ctrl+C still ends watch within the bound.
TEST(PlayerhostWatch, CtrlCEndsWatchOnAPlayerThatDoesNotAnswer) {
    constexpr char kClass[] = "Winamp v1.x";
    ASSERT_EQ(FindWindowA(kClass, nullptr), nullptr) << "a stray Winamp window";
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND window = nullptr;
    std::thread hung([&] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
        window =
            CreateWindowA(kClass, "hung - Winamp", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        WaitForSingleObject(release, 60000);  // no message is handled meanwhile
        DestroyWindow(window);
        UnregisterClassA(kClass, wc.hInstance);
    });
    ASSERT_TRUE(WaitUntil([&] { return FindWindowA(kClass, nullptr) != nullptr; }));
    HostProcess::Options options;
    options.console = true;
    options.timeoutMs = 20000;
    HostProcess host(HostPath(), {"kestrel", "watch"}, options);
    Sleep(3000);  // started, its handler in place, and blocked in its first send by now
    ULONGLONG begin = GetTickCount64();
    EXPECT_TRUE(host.Interrupt());
    Result r = host.Finish();
    ULONGLONG took = GetTickCount64() - begin;
    SetEvent(release);
    hung.join();
    CloseHandle(release);
    EXPECT_EQ(r.code, 130u) << r.out << r.err;
    EXPECT_EQ(r.out, "");  // the first status was never read whole
    EXPECT_GE(took, 1500u);
    EXPECT_LT(took, 6000u);
}

}  // namespace
