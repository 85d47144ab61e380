// The example plug-in (examples/plugin_host.c, a DLL built by each toolchain), loaded by this test as
// an application loads a plug-in, from a folder of its own that holds the drivers beside it: against
// a simulated player it reads the title whole through the W form, and against a player that never
// answers each of its calls returns within its time-out, and the drivers and the plug-in stay
// loaded until the abandoned call has ended; loaded again, it takes the hung driver back as it is.
// Against plugin_driver (a driver from before 1.1 that the test steers in its own process) it keeps
// the start of a long A title, bounds the name, waits for a hanging DestroyPlayer at most its
// time-out, loads no DLL whose file does not export the interface, and keeps each answer with its
// own call when a call ends just after its time-out (the race test stops the plug-in's worker and
// application thread at the exact points, through the plug-in's own imports). The times are
// measured and printed; only a generous bound is asserted.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "driver_table.h"
#include "plugin_driver.h"
#include "sim_session.h"

namespace {

using Open = int(__cdecl*)(unsigned long);
using Name = int(__cdecl*)(int, char*);
using Read = int(__cdecl*)(int, wchar_t*, int, int*);
using Start = int(__cdecl*)(int, const wchar_t*);
using StateOf = int(__cdecl*)(int);
using Count = long(__cdecl*)();
using CloseAll = void(__cdecl*)();

// PluginState's answers.
constexpr int kNoDriver = 0, kAnswering = 1, kNotRunning = 2, kHung = 3;

constexpr DWORD kTimeoutMs = 500;
// Several times the time-out: the bound that a hung player must not cost, however loaded the machine.
constexpr double kBoundMs = 10.0 * kTimeoutMs;
// What a call that hands nothing over may cost: well under the time-out.
constexpr double kAtOnceMs = kTimeoutMs / 2.0;

template <typename T>
T Bind(HMODULE dll, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

// Copies a file, or finds the same bytes there already: a driver that an earlier test's plug-in
// loaded may still be mapped (tern pins itself once the service has called it on a thread of its
// own), and a mapped file cannot be written over.
bool CopyOrSame(const std::string& from, const std::string& to) {
    if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
    auto bytes = [](const std::string& path) {
        std::string data;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return data;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) data.append(chunk, got);
        CloseHandle(file);
        return data;
    };
    std::string a = bytes(from);
    return !a.empty() && a == bytes(to);
}

std::vector<std::string> ShippedDrivers() {
    std::vector<std::string> dlls;
    for (const DriverInfo& d : kDrivers) dlls.push_back(DistPath(std::string(d.name) + ".dll"));
    return dlls;
}

// plugin_driver.dll and its partial twin, as built.
std::string StandIn(const std::string& name) {
    return BuildPath("tests/linking/plugin_drivers/" + name + ".dll");
}

// The plug-in, loaded from a folder of its own with copies of the given DLLs beside it (every
// shipped driver by default), as an application loads it: by full path.
class Plugin {
  public:
    explicit Plugin(const std::string& link, const std::string& folder = "plugin",
                    const std::vector<std::string>& dlls = ShippedDrivers())
        : dir_(BuildPath("examples/" + link + "/" + folder + "/")) {
        CreateDirectoryA(dir_.c_str(), nullptr);
        for (const std::string& dll : dlls)
            copied_ &= CopyOrSame(dll, dir_ + dll.substr(dll.find_last_of("\\/") + 1));
        copied_ &= CopyFileA(BuildPath("examples/" + link + "/plugin_host.dll").c_str(),
                             Path("plugin_host").c_str(), FALSE) != 0;
        Load();
    }
    ~Plugin() { Unload(); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Loads the plug-in (again) and binds its exports.
    void Load() {
        dll_ = copied_ ? LoadLibraryA(Path("plugin_host").c_str()) : nullptr;
        if (!dll_) return;
        open = Bind<Open>(dll_, "PluginOpen");
        name = Bind<Name>(dll_, "PluginPlayerName");
        read = Bind<Read>(dll_, "PluginRead");
        start = Bind<Start>(dll_, "PluginStart");
        state = Bind<StateOf>(dll_, "PluginState");
        outstanding = Bind<Count>(dll_, "PluginOutstanding");
        close = Bind<CloseAll>(dll_, "PluginClose");
    }
    // The exports every version of the plug-in has; State is checked where it is used.
    bool ok() const { return dll_ && open && name && read && start && outstanding && close; }
    // PluginState, or -1 from a plug-in without it.
    int State(int i) const { return state ? state(i) : -1; }
    HMODULE module() const { return dll_; }
    // The full path of a DLL in the plug-in's folder.
    std::string Path(const std::string& dll) const { return dir_ + dll + ".dll"; }
    // Whether the process still has that DLL loaded.
    bool Loaded(const std::string& dll) const { return GetModuleHandleA(Path(dll).c_str()) != nullptr; }
    // Writes a file of these bytes into the plug-in's folder.
    void Write(const std::string& file, const std::string& bytes) const {
        std::ofstream(dir_ + file, std::ios::binary) << bytes;
    }
    // The index of the driver whose player has this name, or -1.
    int Index(const char* player) const {
        for (int i = 0; i < 64; ++i) {
            char buffer[PLAYER_NAME_BUFFER_SIZE] = "";
            if (!name(i, buffer)) return -1;
            if (std::string(buffer) == player) return i;
        }
        return -1;
    }
    // The controls of the plugin_driver.dll beside the plug-in, once the plug-in has loaded it.
    PluginDriverControls* Controls() const {
        HMODULE driver = GetModuleHandleA(Path("plugin_driver").c_str());
        auto controls = driver ? Bind<DriverControlsFn>(driver, "DriverControls") : nullptr;
        return controls ? controls() : nullptr;
    }
    void Unload() {
        if (!dll_) return;
        close();
        FreeLibrary(dll_);
        dll_ = nullptr;
    }

    Open open = nullptr;
    Name name = nullptr;
    Read read = nullptr;
    Start start = nullptr;
    StateOf state = nullptr;
    Count outstanding = nullptr;
    CloseAll close = nullptr;

  private:
    std::string dir_;
    bool copied_ = true;
    HMODULE dll_ = nullptr;
};

// A call's time on this test's own clock, in ms.
template <typename F>
double Timed(F call) {
    auto begin = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The threads of this process.
int ThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return n;
}

// Points every import slot of a module that holds target at hook; the number of slots changed.
int PatchImports(HMODULE module, FARPROC target, FARPROC hook) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int n = 0;
    if (!imports.VirtualAddress) return 0;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        for (auto* slot = reinterpret_cast<ULONG_PTR*>(base + d->FirstThunk); *slot; ++slot) {
            if (*slot != reinterpret_cast<ULONG_PTR>(target)) continue;
            DWORD old = 0;
            VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
            *slot = reinterpret_cast<ULONG_PTR>(hook);
            VirtualProtect(slot, sizeof *slot, old, &old);
            ++n;
        }
    }
    return n;
}

// The race: a call times out, and its worker ends it and signals that just before the application's
// thread acts on the time-out; the worker then stops before it goes on. The plug-in's SetEvent and
// WaitForSingleObject are turned through the two hooks below, which do nothing until armed.
struct Race {
    DWORD app = 0;  // the application's thread: the test's own
    HANDLE gate = nullptr, signalled = nullptr, resume = nullptr;
    volatile LONG armApp = 0, armWorker = 0;
    volatile LONG stopped = 0;  // the worker stopped where the race needs it
    BOOL(WINAPI* setEvent)(HANDLE) = nullptr;
    DWORD(WINAPI* wait)(HANDLE, DWORD) = nullptr;
} race;

// Armed, on a worker: it has signalled the end of a call; it stops here until resumed.
BOOL WINAPI RaceSetEvent(HANDLE event) {
    BOOL ok = race.setEvent(event);
    if (GetCurrentThreadId() != race.app && InterlockedExchange(&race.armWorker, 0)) {
        race.setEvent(race.signalled);
        race.wait(race.resume, 10000);
    }
    return ok;
}

// Armed, on the application's thread: the wait for a call has timed out. Before the plug-in sees
// it, the driver's gate opens, and the call ends and is signalled by its worker, which then stops.
DWORD WINAPI RaceWait(HANDLE object, DWORD ms) {
    DWORD result = race.wait(object, ms);
    if (result == WAIT_TIMEOUT && ms != 0 && GetCurrentThreadId() == race.app &&
        InterlockedExchange(&race.armApp, 0)) {
        InterlockedExchange(&race.armWorker, 1);
        race.setEvent(race.gate);
        if (race.wait(race.signalled, 10000) == WAIT_OBJECT_0) InterlockedExchange(&race.stopped, 1);
    }
    return result;
}

// The two hooks in a plug-in's imports for as long as it lives, put in before its workers start (a
// compiler may keep an import's address in a register across a worker's loop); race.gate is set
// once the driver is loaded. Every stopped thread is let go at the end.
class RaceHooks {
  public:
    explicit RaceHooks(HMODULE plugin) : plugin_(plugin) {
        HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
        race.app = GetCurrentThreadId();
        race.gate = nullptr;
        race.stopped = 0;
        race.signalled = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        race.resume = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        race.armApp = 0;
        race.armWorker = 0;
        setEvent_ = GetProcAddress(kernel32, "SetEvent");
        wait_ = GetProcAddress(kernel32, "WaitForSingleObject");
        race.setEvent = reinterpret_cast<decltype(race.setEvent)>(reinterpret_cast<void (*)()>(setEvent_));
        race.wait = reinterpret_cast<decltype(race.wait)>(reinterpret_cast<void (*)()>(wait_));
        ok_ = PatchImports(plugin, setEvent_,
                           reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(RaceSetEvent))) > 0 &&
              PatchImports(plugin, wait_, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(RaceWait))) >
                  0;
    }
    ~RaceHooks() {
        race.armApp = 0;
        race.armWorker = 0;
        PatchImports(plugin_, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(RaceSetEvent)),
                     setEvent_);
        PatchImports(plugin_, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(RaceWait)), wait_);
        SetEvent(race.resume);
        if (race.gate) SetEvent(race.gate);
        CloseHandle(race.signalled);
        CloseHandle(race.resume);
    }
    RaceHooks(const RaceHooks&) = delete;
    RaceHooks& operator=(const RaceHooks&) = delete;
    bool ok() const { return ok_; }

  private:
    HMODULE plugin_;
    FARPROC setEvent_ = nullptr, wait_ = nullptr;
    bool ok_ = false;
};

const DriverInfo& Winamp() {
    return DriverRow("kestrel");
}

class PluginHost : public ::testing::TestWithParam<const char*> {};

TEST_P(PluginHost, FindsTheDriversBesideItAndReadsTheTitleWhole) {
    Plugin plugin(GetParam());
    ASSERT_TRUE(plugin.ok()) << "the plug-in did not load or bind";
    // Every driver, and not the plug-in itself, which is no driver.
    ASSERT_EQ(plugin.open(kTimeoutMs), static_cast<int>(std::size(kDrivers)));
    int winamp = plugin.Index(Winamp().playerName);
    ASSERT_GE(winamp, 0);
    wchar_t title[256];
    int position = -1;
    EXPECT_EQ(plugin.read(winamp, title, 256, &position), 0);
    EXPECT_EQ(position, 0);
    ASSERT_NE(plugin.state, nullptr);
    EXPECT_EQ(plugin.State(winamp), kNotRunning);
    EXPECT_EQ(plugin.State(-1), kNoDriver);
    EXPECT_EQ(plugin.State(static_cast<int>(std::size(kDrivers))), kNoDriver);

    // Started through the plug-in's own StartPlayerW, which the shell runs with the options below.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS",
                            "--frozen --position 42 --track 4 --playlist unicode --lifetime 60");
    EXPECT_EQ(plugin.start(winamp, WideOf(SimPath(Winamp().simExe)).c_str()), 1);
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);
    EXPECT_TRUE(WaitUntil([&] { return plugin.read(winamp, title, 256, &position) == 1; }, 10000));
    EXPECT_EQ(Utf8Of(title), "4. Kateřina Sólyom - Hvězdy 🎵 星");
    EXPECT_EQ(position, 42);
    EXPECT_EQ(plugin.State(winamp), kAnswering);
    // Cut at the capacity, the character beyond the BMP left out rather than split.
    EXPECT_EQ(plugin.read(winamp, title, 30, &position), 1);
    EXPECT_EQ(Utf8Of(title), "4. Kateřina Sólyom - Hvězdy ");

    double ms = Timed([&] { plugin.read(winamp, title, 256, &position); });
    std::printf("plug-in (%s): a read of a simulated player took %.1f ms\n", GetParam(), ms);
    EXPECT_EQ(plugin.outstanding(), 0);

    HWND window = FindWindowA(Winamp().windowClass, nullptr);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_COMMAND, 40001, 0);  // Winamp's close command
    EXPECT_TRUE(WaitUntil([&] { return !FindWindowA(Winamp().windowClass, nullptr); }, 10000));
    plugin.Unload();
    EXPECT_FALSE(plugin.Loaded("plugin_host"));
    EXPECT_FALSE(plugin.Loaded("kestrel"));
}

TEST_P(PluginHost, AHungPlayerCostsItsTimeOutAndKeepsItsDriverLoadedUntilTheCallEnds) {
    ChildProcess::Options options;
    options.timeoutMs = 0;  // Finish ends it at once
    ChildProcess hung(BuildPath("tests/linking/hung_window.exe"), {Winamp().windowClass, "60"}, options);
    ASSERT_TRUE(hung.started());
    ASSERT_TRUE(WaitUntil([&] { return FindWindowA(Winamp().windowClass, nullptr) != nullptr; }, 10000));

    Plugin plugin(GetParam());
    ASSERT_TRUE(plugin.ok()) << "the plug-in did not load or bind";
    ASSERT_EQ(plugin.open(kTimeoutMs), static_cast<int>(std::size(kDrivers)));
    int winamp = plugin.Index(Winamp().playerName);
    int other = plugin.Index(DriverRow("grebe").playerName);
    ASSERT_GE(winamp, 0);
    ASSERT_GE(other, 0);

    wchar_t title[256];
    int position = -1, answer = -1;
    double first = Timed([&] { answer = plugin.read(winamp, title, 256, &position); });
    EXPECT_EQ(answer, 0) << "a player that does not answer reads as not running";
    EXPECT_EQ(position, 0);
    EXPECT_EQ(plugin.outstanding(), 1);
    // The plug-in tells the hung driver apart, where the read alone cannot.
    EXPECT_EQ(plugin.State(winamp), kHung);
    EXPECT_EQ(plugin.State(other), kNotRunning);
    // The worker is still in that call: the next read hands it nothing and returns at once.
    double second = Timed([&] { answer = plugin.read(winamp, title, 256, &position); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(plugin.outstanding(), 1);
    // The other drivers have workers of their own.
    double other_ms = Timed([&] { plugin.read(other, title, 256, &position); });
    std::printf(
        "plug-in (%s), time-out %lu ms: the hung player's first read returned after %.1f ms, the "
        "second after %.1f ms; another driver's read took %.1f ms\n",
        GetParam(), kTimeoutMs, first, second, other_ms);
    EXPECT_LT(first, kBoundMs);
    EXPECT_LT(second, kBoundMs);
    EXPECT_LT(other_ms, kBoundMs);

    // Closed and freed by the application while the call runs: the call's driver and the plug-in's
    // code stay loaded, every other driver goes.
    plugin.Unload();
    EXPECT_TRUE(plugin.Loaded("kestrel"));
    EXPECT_TRUE(plugin.Loaded("plugin_host"));
    EXPECT_FALSE(plugin.Loaded("grebe"));

    // The player's end ends the call: then both go.
    hung.Finish();
    EXPECT_TRUE(WaitUntil([&] { return !plugin.Loaded("kestrel") && !plugin.Loaded("plugin_host"); }, 10000));
}

// Each load of the plug-in against the same hung player: the first costs its time-out; every load
// after it, while that call runs, takes the driver back as it is (hung, no new InitPlayer or
// thread) and hands it nothing.
TEST_P(PluginHost, ALoadAgainTakesTheHungDriverBackWithoutAThreadOrATimeOutMore) {
    ChildProcess::Options options;
    options.timeoutMs = 0;  // Finish ends it at once
    ChildProcess hung(BuildPath("tests/linking/hung_window.exe"), {Winamp().windowClass, "60"}, options);
    ASSERT_TRUE(hung.started());
    ASSERT_TRUE(WaitUntil([&] { return FindWindowA(Winamp().windowClass, nullptr) != nullptr; }, 10000));

    Plugin plugin(GetParam());
    const int threads = ThreadCount();
    for (int load = 1; load <= 3; ++load) {
        if (load > 1) plugin.Load();
        ASSERT_TRUE(plugin.ok()) << "load " << load;
        ASSERT_EQ(plugin.open(kTimeoutMs), static_cast<int>(std::size(kDrivers))) << "load " << load;
        int winamp = plugin.Index(Winamp().playerName);
        ASSERT_GE(winamp, 0);
        wchar_t title[256];
        int position = -1, answer = -1;
        double ms = Timed([&] { answer = plugin.read(winamp, title, 256, &position); });
        std::printf("plug-in (%s), load %d: the hung player's read returned after %.1f ms\n", GetParam(),
                    load, ms);
        EXPECT_EQ(answer, 0);
        EXPECT_LT(ms, load == 1 ? kBoundMs : kAtOnceMs) << "load " << load;
        EXPECT_EQ(plugin.State(winamp), kHung) << "load " << load;
        EXPECT_EQ(plugin.outstanding(), 1) << "load " << load;
        plugin.Unload();
        EXPECT_TRUE(plugin.Loaded("plugin_host"));
    }
    EXPECT_LE(ThreadCount() - threads, 1) << "threads left in the hung player";

    hung.Finish();
    EXPECT_TRUE(WaitUntil([&] { return !plugin.Loaded("kestrel") && !plugin.Loaded("plugin_host"); }, 10000));
}

// Beside the plug-in: the stand-in driver, its partial twin (its names but GetSongTitle, whose W
// form it has instead), and files named .dll that no loader takes. The reader finds the one driver
// from the files alone: nothing else is loaded, so no other DllMain runs.
TEST_P(PluginHost, LoadsNoDllWhoseFileDoesNotExportTheInterface) {
    SetEnvironmentVariableA("PLUGIN_DRIVER_RAN", nullptr);
    SetEnvironmentVariableA("PLUGIN_PARTIAL_RAN", nullptr);
    Plugin plugin(GetParam(), "exports", {StandIn("plugin_driver"), StandIn("plugin_partial")});
    std::ifstream driver(StandIn("plugin_driver"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(driver)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1024u);
    plugin.Write("empty.dll", "");
    plugin.Write("text.dll", "MZ, and no PE header after it");
    plugin.Write("cut.dll", bytes.substr(0, 1024));  // its headers, not its export table
    ASSERT_TRUE(plugin.ok());

    EXPECT_EQ(plugin.open(kTimeoutMs), 1);
    EXPECT_TRUE(plugin.Loaded("plugin_driver"));
    EXPECT_NE(GetEnvironmentVariableA("PLUGIN_DRIVER_RAN", nullptr, 0), 0u);
    EXPECT_FALSE(plugin.Loaded("plugin_partial"));
    EXPECT_EQ(GetEnvironmentVariableA("PLUGIN_PARTIAL_RAN", nullptr, 0), 0u)
        << "the partial DLL's DllMain ran";
    char name[PLAYER_NAME_BUFFER_SIZE] = "";
    EXPECT_EQ(plugin.name(1, name), 0) << "a second driver";
}

// A driver from before 1.1 gives its title through the A form alone, in a 512-byte buffer: a title
// of 256 characters or more is cut to the plug-in's 255 units like any other, not dropped. Its name
// fills the name buffer with no terminator: the plug-in's copy stays within the buffer.
TEST_P(PluginHost, ADriverFromBefore11KeepsTheStartOfALongTitleAndANameWithinItsBuffer) {
    Plugin plugin(GetParam(), "ansi", {StandIn("plugin_driver")});
    ASSERT_TRUE(plugin.ok());
    ASSERT_EQ(plugin.open(kTimeoutMs), 1);
    PluginDriverControls* driver = plugin.Controls();
    ASSERT_NE(driver, nullptr);

    char name[PLAYER_NAME_BUFFER_SIZE + 8];
    std::memset(name, 0x55, sizeof name);
    EXPECT_EQ(plugin.name(0, name), 1);
    EXPECT_EQ(std::string(name, strnlen(name, sizeof name)),
              std::string(kUnterminatedName, PLAYER_NAME_BUFFER_SIZE - 1));
    EXPECT_EQ(std::string(name + PLAYER_NAME_BUFFER_SIZE, 8), std::string(8, '\x55'))
        << "written past the buffer";

    for (size_t length : {10, 255, 256, 300, 511, 1000}) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
        lstrcpynA(driver->title, text.c_str(), sizeof driver->title);
        wchar_t title[600];
        int position = -1;
        EXPECT_EQ(plugin.read(0, title, 600, &position), 1) << length;
        EXPECT_EQ(Utf8Of(title), text.substr(0, 255)) << "a title of " << length << " characters";
        // A smaller buffer of the host's cuts it further.
        EXPECT_EQ(plugin.read(0, title, 8, &position), 1);
        EXPECT_EQ(Utf8Of(title), text.substr(0, 7));
    }
}

// Call 1 times out, and ends just after: its worker signals the end after the plug-in's wait has
// timed out and before the plug-in acts on it, then stops. Call 2 is handed over and times out while
// that worker is still stopped; then the worker goes on, into call 2, and stays in it. A late
// change of call 1's state must not touch call 2: the driver reads as hung and is handed nothing,
// and once call 2 has ended, each read answers for itself (the position is the driver's count of
// reads) and reaches the driver once.
TEST_P(PluginHost, ACallThatEndsLateNeverTouchesTheNextOne) {
    Plugin plugin(GetParam(), "race", {StandIn("plugin_driver")});
    ASSERT_TRUE(plugin.ok());
    RaceHooks hooks(plugin.module());
    ASSERT_TRUE(hooks.ok()) << "the plug-in's imports of SetEvent and WaitForSingleObject";
    ASSERT_EQ(plugin.open(kTimeoutMs), 1);
    PluginDriverControls* driver = plugin.Controls();
    ASSERT_NE(driver, nullptr);
    race.gate = driver->gate;
    wchar_t title[256];
    int position = -1;

    ResetEvent(driver->gate);
    race.armApp = 1;
    EXPECT_EQ(plugin.read(0, title, 256, &position), 1) << "call 1 had ended when the plug-in looked";
    ASSERT_TRUE(race.stopped) << "the worker did not stop where the race needs it";
    EXPECT_EQ(position, 1);
    ResetEvent(driver->gate);
    EXPECT_EQ(plugin.read(0, title, 256, &position), 0) << "call 2, while the worker is stopped";
    SetEvent(race.resume);
    ASSERT_TRUE(WaitUntil([&] { return driver->waiting == 1; })) << "the worker in call 2";

    EXPECT_EQ(plugin.outstanding(), 1);
    EXPECT_EQ(plugin.State(0), kHung);
    int answer = -1;
    double ms = Timed([&] { answer = plugin.read(0, title, 256, &position); });
    EXPECT_EQ(answer, 0);
    EXPECT_LT(ms, kAtOnceMs) << "a read handed to a worker still in call 2";

    SetEvent(driver->gate);
    EXPECT_TRUE(WaitUntil([&] { return plugin.State(0) != kHung; }));
    for (int expected : {3, 4}) {
        EXPECT_EQ(plugin.read(0, title, 256, &position), 1);
        EXPECT_EQ(position, expected) << "the answer of another call";
        EXPECT_EQ(driver->reads, expected) << "calls the driver saw";
    }
    EXPECT_EQ(plugin.outstanding(), 0);
}

// Many reads with a time-out of 1 ms, each of which takes the driver 0 to 3 ms: calls end well
// before, just at and just after their time-outs, and the signals of calls that ended late are met
// again and again. Each read is made once the driver no longer reads as hung, so each is handed
// over: each reaches the driver exactly once, each that answers has a newer position than the one
// before it, and once the driver is fast again each read answers for itself (the plug-in has not
// fallen a call behind its worker).
TEST_P(PluginHost, ReadsThatEndAroundTheirTimeOutKeepEachAnswerWithItsCall) {
    Plugin plugin(GetParam(), "spread", {StandIn("plugin_driver")});
    ASSERT_TRUE(plugin.ok());
    ASSERT_NE(plugin.state, nullptr);
    ASSERT_EQ(plugin.open(1), 1);
    PluginDriverControls* driver = plugin.Controls();
    ASSERT_NE(driver, nullptr);
    driver->spinUs = 3000;
    const LONG before = driver->reads;
    int made = 0, answered = 0, last = -1;
    wchar_t title[64];
    int position = -1;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         std::chrono::steady_clock::now() < end;) {
        if (plugin.State(0) == kHung) {  // a call that ended late has not ended yet
            SwitchToThread();
            continue;
        }
        ++made;
        if (!plugin.read(0, title, 64, &position)) continue;
        ++answered;
        EXPECT_GT(position, last) << "an earlier call's answer";
        last = position;
    }
    std::printf("plug-in (%s), time-out 1 ms: %d reads, %d answered\n", GetParam(), made, answered);
    EXPECT_GT(answered, 0);
    EXPECT_LT(answered, made) << "no read timed out";

    driver->spinUs = 0;
    ASSERT_TRUE(WaitUntil([&] { return plugin.State(0) != kHung; }));
    EXPECT_EQ(driver->reads - before, made) << "reads the driver saw";
    // Even a fast read may miss a time-out of 1 ms on a busy machine: three that answer, each with
    // the driver idle before it.
    int answers = 0;
    for (int tries = 0; answers < 3 && tries < 100; ++tries) {
        ASSERT_TRUE(WaitUntil([&] { return plugin.State(0) != kHung; }));
        if (!plugin.read(0, title, 64, &position)) continue;
        ++answers;
        EXPECT_EQ(position, driver->reads) << "the answer of an earlier call";
    }
    EXPECT_EQ(answers, 3);
}

// PluginClose waits for the workers, each of which releases its context: a DestroyPlayer that
// hangs costs it its time-out, and the driver and the plug-in stay loaded until it returns.
TEST_P(PluginHost, CloseWaitsAtMostItsTimeOutForADestroyPlayerThatHangs) {
    Plugin plugin(GetParam(), "close", {StandIn("plugin_driver")});
    ASSERT_TRUE(plugin.ok());
    ASSERT_EQ(plugin.open(kTimeoutMs), 1);
    PluginDriverControls* driver = plugin.Controls();
    ASSERT_NE(driver, nullptr);
    driver->holdDestroy = 1;
    ResetEvent(driver->gate);

    HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto begin = std::chrono::steady_clock::now();
    std::thread closer([&] {
        plugin.close();
        SetEvent(closed);
    });
    EXPECT_EQ(WaitForSingleObject(closed, static_cast<DWORD>(kBoundMs)), WAIT_OBJECT_0)
        << "PluginClose waits for DestroyPlayer without a time-out";
    std::printf("plug-in (%s): PluginClose returned after %.1f ms\n", GetParam(),
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    EXPECT_EQ(driver->waiting, 1);
    EXPECT_TRUE(plugin.Loaded("plugin_driver"));

    SetEvent(driver->gate);
    closer.join();
    CloseHandle(closed);
    plugin.Unload();
    EXPECT_TRUE(
        WaitUntil([&] { return !plugin.Loaded("plugin_driver") && !plugin.Loaded("plugin_host"); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(BothToolchains, PluginHost, ::testing::Values("gnu", "msvc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
