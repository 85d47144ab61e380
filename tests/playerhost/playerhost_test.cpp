// playerhost run as a child process, the way a user runs it: exit code, stdout and stderr captured
// through pipes. The stand-in driver (fake_driver.cpp) shows the host every option form and odd
// answer; the shipped drivers are run without a player and against a simulated one.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "driver_table.h"
#include "model.h"
#include "sim_session.h"

namespace {

struct Result {
    DWORD code = 0xFFFFFFFF;
    std::string out, err;
};

std::string HostPath() {
    return DistPath("playerhost.exe");
}

// The stand-in drivers, in fake/ beside this test.
std::string FakePath(const char* variant = "fake_driver") {
    return ExeDir() + "fake\\" + variant + ".dll";
}

// Runs a playerhost.exe with the arguments, each quoted, and waits for it.
Result HostAt(const std::string& exe, const std::vector<std::string>& args, DWORD timeoutMs = 60000) {
    std::string line = "\"" + exe + "\"";
    for (const std::string& a : args) line += " \"" + a + "\"";
    ChildRun run = RunChild(line, nullptr, timeoutMs);
    if (!run.started) ADD_FAILURE() << "cannot start " << line;
    else if (!run.ended) ADD_FAILURE() << "playerhost did not end: " << line;
    Result r;
    r.code = run.code;
    // The runtime's text mode ends lines with CR LF.
    r.out = WithoutCr(run.out);
    r.err = WithoutCr(run.err);
    return r;
}

// The playerhost.exe beside the shipped drivers.
Result Host(const std::vector<std::string>& args, DWORD timeoutMs = 60000) {
    return HostAt(HostPath(), args, timeoutMs);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The stand-in driver's answers for one run, passed on through the environment; all cleared again.
class Fake {
  public:
    Fake() {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        log_ = std::string(dir) + "playerhost_fake_" + std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(log_.c_str());
        Set("FAKE_LOG", log_);
    }
    ~Fake() {
        for (const std::string& name : names_) SetEnvironmentVariableA(name.c_str(), nullptr);
        DeleteFileA(log_.c_str());
    }
    Fake& Set(const std::string& name, const std::string& value) {
        SetEnvironmentVariableA(name.c_str(), value.c_str());
        names_.push_back(name);
        return *this;
    }
    // The export calls of the run, one per line.
    std::vector<std::string> Calls() const {
        HANDLE f =
            CreateFileA(log_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return {};
        std::string text = WithoutCr(ReadAll(f));
        CloseHandle(f);
        return Lines(text);
    }
    std::string CallText() const {
        std::string all;
        for (const std::string& c : Calls()) all += c + "\n";
        return all;
    }

  private:
    std::string log_;
    std::vector<std::string> names_;
};

// ---- errors -------------------------------------------------------------------------------------

TEST(PlayerhostErrors, ExitTwoWithAMessageAndNoOutput) {
    const std::string system32 = "C:\\windows\\system32\\version.dll";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> messages;
    };
    std::vector<Case> cases = {
        {{"nosuchdriver", "status"}, {"no driver at", "nosuchdriver.dll"}},
        {{"Z:\\no\\such\\dir\\kestrel.dll", "status"}, {"no driver at Z:\\no\\such\\dir\\kestrel.dll"}},
        {{system32, "status"},
         {"is not a player driver: 20 of the 20 exports are missing: ClosePlayer, DestroyPlayer, "
          "Eject, GetEXE, GetPlaybackPos, GetPlayerName, GetPlayerOptions, GetSongTitle, GetTrackLen, "
          "GetVolume, InitPlayer, NextTrack, PlayPause, PrevTrack, SetPlayerOptions, SetVolume, "
          "StartPlayer, Stop, isPaused, isPlayerOpened"}},
        {{"--by-ordinal", system32, "status"},
         {"are not at their ordinals: 1 ClosePlayer", "20 isPlayerOpened"}},
        {{FakePath("fake_partial"), "status"}, {"1 of the 20 exports are missing: GetVolume"}},
        {{"--by-ordinal", FakePath("fake_partial"), "status"}, {"not at their ordinals: 10 GetVolume"}},
        // The names are all there, but ordinals 1 and 2 are each other's: calling by ordinal would
        // destroy the context instead of closing the player.
        {{"--by-ordinal", FakePath("fake_swapped"), "status"},
         {"2 of the 20 exports are not at their ordinals: 1 ClosePlayer, 2 DestroyPlayer"}},
        {{"kestrel", "frob"}, {"unknown command frob"}},
        {{"kestrel"}, {"no command given"}},
        {{}, {"no driver and no command given"}},
        // Syntax errors in the words of the parsing library, each naming what it stumbled on.
        {{"--frob", "kestrel", "status"}, {"not expected: --frob"}},
        {{"kestrel", "status", "extra"}, {"not expected: extra"}},
        {{"kestrel", "volume"}, {"N is required"}},
        {{"kestrel", "volume", "256"}, {"N: Value 256 not in range 0 to 255"}},
        {{"kestrel", "volume", "-1"}, {"Value -1 not in range"}},
        {{"kestrel", "volume", "12x"}, {"Value 12x not in range"}},
        {{"kestrel", "volume", "99999999999999999999"}, {"Value 9999"}},
        {{"kestrel", "repeat", "yes"}, {"STATE: yes not in {on,off}"}},
        {{"kestrel", "shuffle", ""}, {"STATE:  not in {on,off}"}},
        {{"kestrel", "start", ""}, {"start needs the path"}},
        {{"--count", "0", "kestrel", "watch"}, {"--count: Value 0 not in range"}},
        {{"kestrel", "watch", "--count"}, {"--count: 1 required"}},
    };
    // A DLL of the other width, when that build exists, is refused by the loader.
    const bool wide = sizeof(void*) == 8;
    std::string other = BuildPath(wide ? "../x86/dist/kestrel.dll" : "../x64/dist/kestrel.dll");
    if (Exists(other))
        cases.push_back({{other, "status"},
                         {wide ? "not a DLL for this 64-bit host" : "not a DLL for this 32-bit host"}});

    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        Result r = Host(c.args);
        EXPECT_EQ(r.code, 2u);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("playerhost: ", 0), 0u) << r.err;
        for (const std::string& m : c.messages) EXPECT_TRUE(Contains(r.err, m)) << r.err;
    }
}

TEST(PlayerhostErrors, NoContextIsAnErrorAndNothingIsReleased) {
    Fake fake;
    fake.Set("FAKE_NOCONTEXT", "1");
    Result r = Host({FakePath(), "status"});
    EXPECT_EQ(r.code, 2u);
    EXPECT_TRUE(Contains(r.err, "InitPlayer of")) << r.err;
    EXPECT_TRUE(Contains(r.err, "returned no context")) << r.err;
    EXPECT_EQ(fake.CallText(), "InitPlayer\n");
}

TEST(PlayerhostErrors, HelpIsUsageOnStdout) {
    Result r = Host({"--help"});
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out.rfind("usage: playerhost [OPTIONS] DRIVER COMMAND [ARGS]", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(PlayerhostErrors, VersionIsTheProjectsOwn) {
    Result r = Host({"--version"});
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out, std::string("playerhost ") + PLAYERHOST_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

// ---- the host against the stand-in driver ----------------------------------------------------------

// The same status through name and ordinal binding: one context from InitPlayer, handed to every
// call, released last; the title buffer's capacity passed on.
TEST(PlayerhostFake, OneContextFromInitToDestroyEitherWayOfBinding) {
    for (bool byOrdinal : {false, true}) {
        SCOPED_TRACE(byOrdinal ? "by ordinal" : "by name");
        Fake fake;
        std::vector<std::string> args = {FakePath(), "status"};
        if (byOrdinal) args.insert(args.begin(), "--by-ordinal");
        Result r = Host(args);
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_EQ(r.out,
                  "Fake Player: running yes, title \"Fake Artist - Fake Song\", 1:01/3:20, paused no, "
                  "volume 128, repeat off, shuffle off\n");
        std::vector<std::string> calls = fake.Calls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front(), "InitPlayer");
        EXPECT_EQ(calls.back(), "DestroyPlayer");
        std::string all = fake.CallText();
        EXPECT_FALSE(Contains(all, "badctx")) << all;
        EXPECT_TRUE(Contains(all, "GetSongTitle 1024\n")) << all;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "InitPlayer"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "DestroyPlayer"), 1);
    }
}

// The forms cannot be told apart up front; the pointer's sentinel tells a stored 0 (result 1) from
// a returned value, and a form that cannot read an option shows it off.
TEST(PlayerhostFake, OptionsReadInEveryForm) {
    struct Case {
        const char* form;
        const char* repeat;
        const char* shuffle;
        const char* line;  // the end of the status line
        const char* json;
    };
    const Case cases[] = {
        {"pointer", "0", "0", "repeat off, shuffle off", "\"repeat\":false,\"shuffle\":false}"},
        {"pointer", "1", "0", "repeat on, shuffle off", "\"repeat\":true,\"shuffle\":false}"},
        {"pointer", "0", "1", "repeat off, shuffle on", "\"repeat\":false,\"shuffle\":true}"},
        {"pointer", "2", "-1", "repeat on, shuffle on", "\"repeat\":true,\"shuffle\":true}"},
        {"result", "1", "1", "repeat on, shuffle off", "\"repeat\":true,\"shuffle\":false}"},
        {"result", "0", "1", "repeat off, shuffle off", "\"repeat\":false,\"shuffle\":false}"},
        {"none", "1", "1", "repeat off, shuffle off", "\"repeat\":false,\"shuffle\":false}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " repeat " + c.repeat + " shuffle " + c.shuffle);
        Fake fake;
        fake.Set("FAKE_FORM", c.form).Set("FAKE_REPEAT", c.repeat).Set("FAKE_SHUFFLE", c.shuffle);
        Result plain = Host({FakePath(), "status"});
        EXPECT_TRUE(plain.out.ends_with(std::string(c.line) + "\n")) << plain.out;
        Result json = Host({"--json", FakePath(), "status"});
        EXPECT_TRUE(json.out.ends_with(std::string(c.json) + "\n")) << json.out;
    }
}

// A value-as-result driver flips the option whatever value it is given, so the host sets an option
// only when it reads different from what was asked.
TEST(PlayerhostFake, AnOptionIsSetOnlyWhenItDiffers) {
    struct Case {
        const char* form;
        const char* option;  // repeat or shuffle
        const char* start;
        const char* wanted;
        const char* set;  // the SetPlayerOptions call expected, or "" for none
        const char* shown;
    };
    const Case cases[] = {
        {"pointer", "repeat", "0", "on", "SetPlayerOptions 1 1", "repeat on"},
        {"pointer", "repeat", "1", "on", "", "repeat on"},
        {"pointer", "shuffle", "1", "off", "SetPlayerOptions 2 0", "shuffle off"},
        {"result", "repeat", "0", "on", "SetPlayerOptions 1 1", "repeat on"},
        {"result", "repeat", "1", "on", "", "repeat on"},
        {"result", "repeat", "1", "off", "SetPlayerOptions 1 0", "repeat off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.option + " from " + c.start + " to " + c.wanted);
        Fake fake;
        fake.Set("FAKE_FORM", c.form)
            .Set(std::string(c.option) == "repeat" ? "FAKE_REPEAT" : "FAKE_SHUFFLE", c.start);
        Result r = Host({FakePath(), c.option, c.wanted});
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_TRUE(Contains(r.out, c.shown)) << r.out;
        std::string calls = fake.CallText();
        EXPECT_EQ(Contains(calls, "SetPlayerOptions"), *c.set != 0) << calls;
        if (*c.set) {
            EXPECT_TRUE(Contains(calls, std::string(c.set) + "\n")) << calls;
        }
    }
}

TEST(PlayerhostFake, StatusFieldsAndJsonEscaping) {
    // A quote, a backslash, a tab and a letter outside ASCII in the ANSI code page.
    const std::string title = "Say \"hi\" \\ \tcaf\xe9";
    wchar_t e = 0;
    MultiByteToWideChar(CP_ACP, 0, "\xe9", 1, &e, 1);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(e));

    Fake fake;
    fake.Set("FAKE_TITLE", title)
        .Set("FAKE_POSITION", "3725")
        .Set("FAKE_LENGTH", "-1")
        .Set("FAKE_VOLUME", "-1")
        .Set("FAKE_PAUSED", "1")
        .Set("FAKE_FORM", "pointer")
        .Set("FAKE_REPEAT", "1");
    Result plain = Host({FakePath(), "status"});
    EXPECT_EQ(plain.code, 0u);
    EXPECT_EQ(plain.out, "Fake Player: running yes, title \"" + title +
                             "\", 62:05/-:--, paused yes, volume n/a, repeat on, shuffle off\n");
    Result json = Host({FakePath(), "status", "--json"});
    EXPECT_EQ(json.code, 0u);
    EXPECT_EQ(json.out, std::string("{\"player\":\"Fake Player\",\"exe\":\"fake.exe\",\"running\":true,"
                                    "\"title\":\"Say \\\"hi\\\" \\\\ \\tcaf") +
                            escaped +
                            "\",\"position\":3725,\"length\":-1,\"paused\":true,\"volume\":null,"
                            "\"repeat\":true,\"shuffle\":false}\n");

    Fake loud;
    loud.Set("FAKE_VOLUME", "200");
    EXPECT_TRUE(Contains(Host({FakePath(), "status"}).out, ", volume 200, "));
    EXPECT_TRUE(Contains(Host({"--json", FakePath(), "status"}).out, "\"volume\":200,"));
}

TEST(PlayerhostFake, CommandsReachTheirExportOnlyWhileThePlayerRuns) {
    struct Case {
        std::vector<std::string> args;
        const char* call;
    };
    const Case cases[] = {
        {{"play-pause"}, "PlayPause"},
        {{"stop"}, "Stop"},
        {{"next"}, "NextTrack"},
        {{"prev"}, "PrevTrack"},
        {{"eject"}, "Eject"},
        {{"volume", "0"}, "SetVolume 0"},
        {{"volume", "255"}, "SetVolume 255"},
        {{"close"}, "ClosePlayer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::vector<std::string> args = {FakePath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        {
            Fake fake;
            Result r = Host(args);
            EXPECT_EQ(r.code, 0u) << r.err;
            EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;  // the status afterwards
            EXPECT_TRUE(Contains(fake.CallText(), std::string(c.call) + "\n")) << fake.CallText();
            EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
        }
        {
            Fake fake;
            fake.Set("FAKE_RUNNING", "0");
            Result r = Host(args);
            EXPECT_EQ(r.code, 1u);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "playerhost: Fake Player is not running\n");
            EXPECT_FALSE(Contains(fake.CallText(), std::string(c.call) + "\n")) << fake.CallText();
            EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
        }
    }
}

TEST(PlayerhostFake, StartPassesThePathAndWaitsForThePlayer) {
    const std::string path = "C:\\Program Files\\Fake Player\\fake.exe";
    {
        Fake fake;
        Result r = Host({FakePath(), "start", path});
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_TRUE(Contains(r.out, "running yes")) << r.out;
        EXPECT_TRUE(Contains(fake.CallText(), "StartPlayer " + path + "\n")) << fake.CallText();
    }
    {
        // After "--" a path may look like an option.
        Fake fake;
        Result r = Host({FakePath(), "start", "--", "--player.exe"});
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_TRUE(Contains(fake.CallText(), "StartPlayer --player.exe\n")) << fake.CallText();
    }
    {
        Fake fake;
        fake.Set("FAKE_RUNNING", "0");
        Result r = Host({"--wait", "1", FakePath(), "start", path});
        EXPECT_EQ(r.code, 1u);
        EXPECT_TRUE(Contains(r.out, "running no")) << r.out;
        EXPECT_EQ(r.err, "playerhost: Fake Player did not start within 1 s\n");
        EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
    }
}

// Not a terminal here: plain lines, one a second, and the context released at the end.
TEST(PlayerhostFake, WatchWritesPlainLinesToAPipe) {
    Fake fake;
    ULONGLONG begin = GetTickCount64();
    Result r = Host({FakePath(), "watch", "--count", "3"});
    ULONGLONG took = GetTickCount64() - begin;
    EXPECT_EQ(r.code, 0u) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    for (const std::string& l : lines) EXPECT_EQ(l.rfind("Fake Player: running yes, ", 0), 0u) << l;
    EXPECT_GE(took, 1900u);  // two waits between three lines
    EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");

    Result json = Host({"--json", "--count=2", FakePath(), "watch"});
    ASSERT_EQ(Lines(json.out).size(), 2u) << json.out;
    EXPECT_EQ(Lines(json.out)[1].rfind("{\"player\":\"Fake Player\"", 0), 0u);
}

// ---- the shipped drivers ------------------------------------------------------------------------------

TEST(PlayerhostDrivers, StatusWithoutAPlayer) {
    for (const DriverInfo& d : kDrivers) {
        if (!Exists(DistPath(std::string(d.name) + ".dll"))) continue;
        for (bool byOrdinal : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (byOrdinal ? " by ordinal" : " by name"));
            ASSERT_EQ(FindWindowA(d.windowClass, nullptr), nullptr) << "a stray player window";
            std::vector<std::string> args = {d.name, "status", "--json"};
            if (byOrdinal) args.push_back("--by-ordinal");
            Result r = Host(args);
            EXPECT_EQ(r.code, 0u) << r.err;
            EXPECT_EQ(r.out.rfind(std::string("{\"player\":\"") + d.playerName + "\",\"exe\":\"" + d.exeName +
                                      "\",\"running\":false,\"title\":\"\",",
                                  0),
                      0u)
                << r.out;

            Result command = Host({d.name, "play-pause"});
            EXPECT_EQ(command.code, 1u);
            EXPECT_EQ(command.err, std::string("playerhost: ") + d.playerName + " is not running\n");
        }
    }
    // Winamp 2.x cannot report its volume; without the window it counts as paused.
    Result r = Host({"kestrel.dll", "status"});
    EXPECT_EQ(r.out,
              "Winamp 2.x: running no, title \"\", 0:00/0:00, paused yes, volume n/a, repeat off, "
              "shuffle off\n");
    EXPECT_TRUE(Contains(Host({"--json", "kestrel", "status"}).out, "\"volume\":null,"));
}

// ---- a simulated Winamp steered through the host --------------------------------------------------

using sim::kDiagEjectCount;
using sim::kDiagVolume;

int Diagnostic(const char* windowClass, UINT message) {
    int answer = SimDiagnostic(FindWindowA(windowClass, nullptr), message);
    return answer == kNoAnswer ? -1 : answer;
}

// Whatever a failed test leaves running is closed, and ended by its handle if it will not close.
class SimCleanup {
  public:
    explicit SimCleanup(const char* windowClass) : class_(windowClass) {}
    ~SimCleanup() {
        HWND w = FindWindowA(class_, nullptr);
        SimProcess player;
        if (player.Adopt(w)) player.Close(w, 5000);
    }

  private:
    const char* class_;
};

// Starts the simulated player through the host, frozen at 0:42 of track 1, as a user would.
Result StartSim(const char* driver) {
    // The options reach the simulator through the environment, which the shell hands on.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", "--lifetime 120 --frozen --track 1 --position 42");
    Result start = Host({driver, "start", SimPath(FindDriver(driver)->simExe)});
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);
    return start;
}

TEST(PlayerhostSim, StartSteerAndCloseAWinamp) {
    constexpr char kClass[] = "Winamp v1.x";
    ASSERT_EQ(FindWindowA(kClass, nullptr), nullptr) << "a stray Winamp window";
    SimCleanup cleanup(kClass);
    const std::string title = std::string("1. ") + sim::kPlaylist[0].name;
    const int length = sim::kPlaylist[0].seconds;
    char clock[16];
    std::snprintf(clock, sizeof clock, "0:42/%d:%02d", length / 60, length % 60);

    Result start = StartSim("kestrel");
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

    EXPECT_EQ(Host({"kestrel", "volume", "77"}).code, 0u);
    EXPECT_EQ(Diagnostic(kClass, kDiagVolume), 77);
    EXPECT_EQ(Host({"kestrel", "eject"}).code, 0u);
    EXPECT_TRUE(WaitUntil([&] { return Diagnostic(kClass, kDiagEjectCount) == 1; }));

    DWORD pid = 0;
    GetWindowThreadProcessId(FindWindowA(kClass, nullptr), &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    Result close = Host({"kestrel", "close"});
    EXPECT_EQ(close.code, 0u) << close.err;
    EXPECT_TRUE(Contains(close.out, "running no, title \"\"")) << close.out;
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    CloseHandle(process);
}

// The other drivers, those that are built, through the same host without knowing which is which:
// each option form read and set the same way, each close as the driver does it.
TEST(PlayerhostSim, EveryOtherDriverThroughTheSameHost) {
    // The driver's file, window class and simulator come from the driver table; what the host
    // must show is this test's own expectation.
    struct Row {
        const char* driver;
        bool repeatReadable;  // false: the driver has no options
        bool closes;          // the companions' ClosePlayer leaves the player running
    };
    const Row rows[] = {
        {"grebe", true, false}, {"sorbet", true, false}, {"gxp", true, false},
        {"rzx", true, false},   {"nerine", false, true},
    };
    for (const Row& row : rows) {
        const DriverInfo* info = FindDriver(row.driver);
        ASSERT_NE(info, nullptr) << row.driver;
        if (!Exists(DistPath(std::string(row.driver) + ".dll"))) continue;
        SCOPED_TRACE(row.driver);
        ASSERT_EQ(FindWindowA(info->windowClass, nullptr), nullptr) << "a stray player window";
        SimCleanup cleanup(info->windowClass);
        Result start = StartSim(row.driver);
        ASSERT_EQ(start.code, 0u) << start.out << start.err;
        EXPECT_TRUE(Contains(start.out, std::string(sim::kPlaylist[0].name) + "\", 0:42/")) << start.out;
        EXPECT_TRUE(Contains(start.out, ", paused no, ")) << start.out;

        EXPECT_TRUE(Contains(Host({row.driver, "play-pause"}).out, ", paused yes, "));
        EXPECT_TRUE(Contains(Host({"--by-ordinal", row.driver, "play-pause"}).out, ", paused no, "));
        EXPECT_TRUE(Contains(Host({row.driver, "repeat", "on"}).out,
                             row.repeatReadable ? ", repeat on, " : ", repeat off, "));
        // Asked again: a driver that flips the option instead of setting it must not be sent it.
        EXPECT_TRUE(Contains(Host({row.driver, "repeat", "on"}).out,
                             row.repeatReadable ? ", repeat on, " : ", repeat off, "));
        EXPECT_TRUE(Contains(Host({row.driver, "repeat", "off"}).out, ", repeat off, "));

        Result close = Host({row.driver, "close"});
        EXPECT_EQ(close.code, 0u) << close.err;
        EXPECT_TRUE(Contains(close.out, row.closes ? "running no" : "running yes")) << close.out;
    }
}

// ---- --format -----------------------------------------------------------------------------------

TEST(PlayerhostFormat, EveryPlaceholderAndBothBraces) {
    const char kAll[] =
        "{driver}|{player}|{exe}|{running}|{title}|{position}|{length}|{position_s}|"
        "{length_s}|{paused}|{volume}|{repeat}|{shuffle}";
    struct Case {
        std::vector<std::pair<std::string, std::string>> fake;
        std::string format;
        std::string line;
    };
    const Case cases[] = {
        {{{"FAKE_POSITION", "3725"},
          {"FAKE_LENGTH", "-1"},
          {"FAKE_VOLUME", "-1"},
          {"FAKE_PAUSED", "1"},
          {"FAKE_REPEAT", "1"}},
         kAll,
         "fake_driver|Fake Player|fake.exe|yes|Fake Artist - Fake Song|62:05|-:--|3725|-1|yes|n/a|on|off"},
        {{{"FAKE_RUNNING", "0"},
          {"FAKE_POSITION", "-1"},
          {"FAKE_LENGTH", "59"},
          {"FAKE_VOLUME", "0"},
          {"FAKE_SHUFFLE", "1"},
          {"FAKE_TITLE", "a {b} }}"}},
         kAll,
         "fake_driver|Fake Player|fake.exe|no|a {b} }}|-:--|0:59|-1|59|no|0|off|on"},
        {{}, "{{{title}}} {{}} }}{{", "{Fake Artist - Fake Song} {} }{"},
        {{}, "no placeholder at all", "no placeholder at all"},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Fake fake;
        for (const auto& [name, value] : c.fake) fake.Set(name, value);
        Result r = Host({FakePath(), "status", "--format", c.format});
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_EQ(r.out, c.line + "\n");
    }
}

// A bad template stops the run before the driver is even loaded: nothing reaches the player.
TEST(PlayerhostFormat, BadTemplatesAreUsageErrorsBeforeAnyCall) {
    struct Case {
        const char* command;
        const char* format;
        const char* message;
    };
    const Case cases[] = {
        {"status", "{titel}", "unknown placeholder {titel}"},
        {"status", "{Title}", "unknown placeholder {Title}"},
        {"status", "{}", "unknown placeholder {}"},
        {"status", "{title {player}", "unknown placeholder {title {player}"},
        {"watch", "{title", "unclosed brace: {title"},
        {"status", "{{{title", "unclosed brace: {title"},
        {"play-pause", "{position}}", "a lone } at column 11"},
        {"list", "{driver} {title}", "list knows {driver}, {player}, {exe} and {running}, not {title}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.format);
        Fake fake;
        std::vector<std::string> args = {"--format", c.format, c.command};
        if (std::string(c.command) != "list") args.insert(args.begin() + 2, FakePath());
        Result r = Host(args);
        EXPECT_EQ(r.code, 2u);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("playerhost: --format: ", 0), 0u) << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_EQ(fake.CallText(), "");
    }
    Result both = Host({"--json", "--format", "{title}", FakePath(), "status"});
    EXPECT_EQ(both.code, 2u);
    EXPECT_TRUE(Contains(both.err, "--json excludes --format")) << both.err;
}

// The title in the ANSI code page, written as \u escapes of its UTF-8 form, reads back unchanged.
TEST(PlayerhostFormat, StatusJsonRoundTripsAnAnsiTitle) {
    const std::string title = "caf\xe9 \xc0 la \"carte\" \\ \x01\t\xa9";
    Fake fake;
    fake.Set("FAKE_TITLE", title).Set("FAKE_VOLUME", "-1").Set("FAKE_LENGTH", "-1");
    Result r = Host({"--json", FakePath(), "status"});
    ASSERT_EQ(r.code, 0u) << r.err;
    for (char c : r.out) ASSERT_TRUE(c > 0 && c < 0x7f) << "not ASCII: " << r.out;
    EXPECT_TRUE(Contains(r.out, "caf\\u00e9")) << r.out;

    nlohmann::json j = nlohmann::json::parse(r.out);
    const std::string utf8 = j.at("title").get<std::string>();
    wchar_t wide[256] = {};
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                wide, 256);
    char ansi[256] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, n, ansi, sizeof ansi, nullptr, nullptr);
    EXPECT_EQ(std::string(ansi), title);
    EXPECT_EQ(j.at("player"), "Fake Player");
    EXPECT_EQ(j.at("exe"), "fake.exe");
    EXPECT_EQ(j.at("running"), true);
    EXPECT_EQ(j.at("position"), 61);
    EXPECT_EQ(j.at("length"), -1);
    EXPECT_EQ(j.at("paused"), false);
    EXPECT_TRUE(j.at("volume").is_null());
    EXPECT_EQ(j.at("repeat"), false);
    EXPECT_EQ(j.at("shuffle"), false);
    EXPECT_EQ(j.size(), 10u);
}

// ---- list and auto in a folder of their own -------------------------------------------------------

// A copy of playerhost.exe in a fresh folder with the stand-in driver and a DLL that is not a
// driver: what lies beside the host is what list and auto see, whatever the current directory.
class HostFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir_ = std::string(temp) + "playerhost_folder_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir_.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(HostPath().c_str(), (dir_ + "playerhost.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(FakePath().c_str(), (dir_ + "fake_driver.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(FakePath("fake_partial").c_str(), (dir_ + "Almost.dll").c_str(), FALSE));
    }
    void TearDown() override {
        for (const char* f : {"playerhost.exe", "fake_driver.dll", "Almost.dll"})
            DeleteFileA((dir_ + f).c_str());
        RemoveDirectoryA(dir_.c_str());
    }
    Result Run(const std::vector<std::string>& args) { return HostAt(dir_ + "playerhost.exe", args); }

    std::string dir_;
};

TEST_F(HostFolder, ListPassesOverWhatIsNotADriver) {
    Fake fake;
    Result r = Run({"list"});
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out, "fake_driver.dll: Fake Player, fake.exe, running yes\n");
    EXPECT_EQ(r.err, "playerhost: list: skipped " + dir_ +
                         "Almost.dll is not a player driver: 1 of the 20 "
                         "exports are missing: GetVolume\n");

    Result json = Run({"list", "--json"});
    EXPECT_EQ(json.code, 0u);
    nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(
        j,
        nlohmann::json(
            {{"driver", "fake_driver"}, {"player", "Fake Player"}, {"exe", "fake.exe"}, {"running", true}}));
    EXPECT_EQ(json.out.rfind("{\"driver\":", 0), 0u) << json.out;

    Result line = Run({"list", "--format", "{running} {{{driver}}} {exe}"});
    EXPECT_EQ(line.out, "yes {fake_driver} fake.exe\n");

    // Each driver is opened and released in turn, asked for its names and whether it runs.
    const std::string run = "InitPlayer\nGetPlayerName\nGetEXE\nisPlayerOpened\nDestroyPlayer\n";
    EXPECT_EQ(fake.CallText(), run + run + run);
}

TEST_F(HostFolder, AutoTakesTheRunningDriverAndOnlyThat) {
    {
        Fake fake;
        Result r = Run({"auto", "play-pause", "--format", "{driver}: {paused}"});
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_EQ(r.out, "fake_driver: yes\n");
        EXPECT_TRUE(Contains(fake.CallText(), "PlayPause\n")) << fake.CallText();
        EXPECT_EQ(fake.Calls().back(), "DestroyPlayer");
    }
    {
        Fake fake;
        fake.Set("FAKE_RUNNING", "0");
        for (const char* command : {"status", "play-pause", "watch"}) {
            SCOPED_TRACE(command);
            Result r = Run({"auto", command});
            EXPECT_EQ(r.code, 1u);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "playerhost: auto: no player is running (asked fake_driver)\n");
        }
        EXPECT_FALSE(Contains(fake.CallText(), "PlayPause")) << fake.CallText();
    }
    Result start = Run({"auto", "start", "C:\\x.exe"});
    EXPECT_EQ(start.code, 2u);
    EXPECT_TRUE(Contains(start.err, "start needs a named driver")) << start.err;
}

// ---- list, auto and watch --follow against simulated players ----------------------------------------

constexpr const DriverInfo* kKestrelSim = &DriverRow("kestrel");
constexpr const DriverInfo* kGrebeSim = &DriverRow("grebe");

// Zero, then one, then two players running: list marks exactly those, and auto takes the first of
// them in list's order (grebe before kestrel, whichever started first).
TEST(PlayerhostAuto, ZeroOneAndTwoPlayersRunning) {
    std::vector<const DriverInfo*> built;
    for (const DriverInfo& d : kDrivers)
        if (Exists(DistPath(std::string(d.name) + ".dll"))) built.push_back(&d);
    std::sort(built.begin(), built.end(), [](auto a, auto b) { return std::string(a->name) < b->name; });
    for (const DriverInfo* row : {kKestrelSim, kGrebeSim})
        if (!Exists(DistPath(std::string(row->name) + ".dll"))) GTEST_SKIP() << row->name << " not built";
    auto expectList = [&](const std::set<std::string>& running) {
        Result r = Host({"list"});
        EXPECT_EQ(r.code, 0u) << r.err;
        std::string expected;
        for (const DriverInfo* d : built)
            expected += std::string(d->name) + ".dll: " + d->playerName + ", " + d->exeName + ", running " +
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

    for (const DriverInfo* row : {kKestrelSim, kGrebeSim})
        ASSERT_EQ(FindWindowA(row->windowClass, nullptr), nullptr) << "a stray player window";
    expectList({});
    Result none = Host({"auto", "status"});
    EXPECT_EQ(none.code, 1u);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(Contains(none.err, "auto: no player is running (asked ")) << none.err;

    SimCleanup kestrel(kKestrelSim->windowClass);
    ASSERT_EQ(StartSim("kestrel").code, 0u);
    expectList({"kestrel"});
    Result one = Host({"auto", "status", "--format", "{driver} {player} {position}"});
    EXPECT_EQ(one.code, 0u) << one.err;
    EXPECT_EQ(one.out, "kestrel Winamp 2.x 0:42\n");
    EXPECT_TRUE(Contains(Host({"auto", "play-pause"}).out, "Winamp 2.x: running yes, "));
    EXPECT_TRUE(Contains(Host({"kestrel", "status"}).out, ", paused yes, "));

    SimCleanup grebe(kGrebeSim->windowClass);
    ASSERT_EQ(StartSim("grebe").code, 0u);
    expectList({"kestrel", "grebe"});
    Result two = Host({"--by-ordinal", "auto", "watch", "--count", "1", "--format", "{driver} {running}"});
    EXPECT_EQ(two.code, 0u) << two.err;
    EXPECT_EQ(two.out, "grebe yes\n");
    Result paused = Host({"auto", "play-pause", "--json"});
    EXPECT_EQ(nlohmann::json::parse(paused.out).at("player"), "foobar2000");
    EXPECT_TRUE(Contains(Host({"kestrel", "status"}).out, ", paused yes, "));  // still as it was
}

// A frozen player gives the same line every second: --follow prints it once, and again only when a
// command from elsewhere changes the title.
TEST(PlayerhostWatch, FollowPrintsOnlyChanges) {
    ASSERT_EQ(FindWindowA(kKestrelSim->windowClass, nullptr), nullptr) << "a stray Winamp window";
    SimCleanup cleanup(kKestrelSim->windowClass);
    ASSERT_EQ(StartSim("kestrel").code, 0u);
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

}  // namespace
