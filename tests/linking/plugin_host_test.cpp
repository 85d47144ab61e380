// The example plug-in (examples/plugin_host.c, a DLL built by each toolchain), loaded by this test as
// an application loads a plug-in, from a folder of its own that holds the drivers beside it: against
// a simulated player it reads the title whole through the W form, and against a player that never
// answers each of its calls returns within its time-out, and the drivers and the plug-in stay
// loaded until the abandoned call has ended. The times are measured and printed; only a generous
// bound is asserted.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "child_process.h"
#include "driver_table.h"
#include "sim_session.h"

namespace {

using Open = int(__cdecl*)(unsigned long);
using Name = int(__cdecl*)(int, char*);
using Read = int(__cdecl*)(int, wchar_t*, int, int*);
using Start = int(__cdecl*)(int, const wchar_t*);
using Count = long(__cdecl*)();
using CloseAll = void(__cdecl*)();

constexpr DWORD kTimeoutMs = 500;
// Several times the time-out: the bound that a hung player must not cost, however loaded the machine.
constexpr double kBoundMs = 10.0 * kTimeoutMs;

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

// The plug-in, loaded from a folder of its own with every driver beside it, as an application loads
// it: by full path.
class Plugin {
  public:
    explicit Plugin(const std::string& link) : dir_(BuildPath("examples/" + link + "/plugin/")) {
        CreateDirectoryA(dir_.c_str(), nullptr);
        for (const DriverInfo& d : kDrivers)
            copied_ &= CopyOrSame(DistPath(std::string(d.name) + ".dll"), Path(d.name));
        copied_ &= CopyFileA(BuildPath("examples/" + link + "/plugin_host.dll").c_str(),
                             Path("plugin_host").c_str(), FALSE) != 0;
        dll_ = copied_ ? LoadLibraryA(Path("plugin_host").c_str()) : nullptr;
        if (!dll_) return;
        open = Bind<Open>(dll_, "PluginOpen");
        name = Bind<Name>(dll_, "PluginPlayerName");
        read = Bind<Read>(dll_, "PluginRead");
        start = Bind<Start>(dll_, "PluginStart");
        outstanding = Bind<Count>(dll_, "PluginOutstanding");
        close = Bind<CloseAll>(dll_, "PluginClose");
    }
    ~Plugin() { Unload(); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return dll_ && open && name && read && start && outstanding && close; }
    // The full path of a DLL in the plug-in's folder.
    std::string Path(const std::string& dll) const { return dir_ + dll + ".dll"; }
    // Whether the process still has that DLL loaded.
    bool Loaded(const std::string& dll) const { return GetModuleHandleA(Path(dll).c_str()) != nullptr; }
    // The index of the driver whose player has this name, or -1.
    int Index(const char* player) const {
        for (int i = 0; i < 64; ++i) {
            char buffer[PLAYER_NAME_BUFFER_SIZE] = "";
            if (!name(i, buffer)) return -1;
            if (std::string(buffer) == player) return i;
        }
        return -1;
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

    // Started through the plug-in's own StartPlayerW, which the shell runs with the options below.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS",
                            "--frozen --position 42 --track 4 --playlist unicode --lifetime 60");
    EXPECT_EQ(plugin.start(winamp, WideOf(SimPath(Winamp().simExe)).c_str()), 1);
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);
    EXPECT_TRUE(WaitUntil([&] { return plugin.read(winamp, title, 256, &position) == 1; }, 10000));
    EXPECT_EQ(Utf8Of(title), "4. Kateřina Sólyom - Hvězdy 🎵 星");
    EXPECT_EQ(position, 42);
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

INSTANTIATE_TEST_SUITE_P(BothToolchains, PluginHost, ::testing::Values("gnu", "msvc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
