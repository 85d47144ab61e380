// The example hosts, built once by each toolchain: every call of a linked host must arrive in the
// import table as the driver's undecorated export (on x86 the compiler asks for _Name@bytes), and
// both the linked host and the one that binds at run time must run against the real drivers and a
// simulated player. Also the header's buffer sizes against the drivers' own names.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "driver_table.h"
#include "export_table.h"
#include "sim_session.h"

namespace {

std::string ExamplePath(const std::string& file) {
    return BuildPath("examples/" + file);
}

// The names a PE file imports from one DLL, read from the file itself; "#n" for an import by ordinal.
std::set<std::string> ImportsFrom(const std::string& path, const std::string& dll) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (file.size() < sizeof(IMAGE_DOS_HEADER)) return names;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
        file.data() + reinterpret_cast<IMAGE_DOS_HEADER*>(file.data())->e_lfanew);
    auto* sections = IMAGE_FIRST_SECTION(nt);
    auto at = [&](DWORD rva) -> char* {
        for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return file.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };
    DWORD importRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(at(importRva)); desc && desc->Name; ++desc) {
        if (_stricmp(at(desc->Name), dll.c_str()) != 0) continue;
        DWORD thunks = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
        for (auto* t = reinterpret_cast<IMAGE_THUNK_DATA*>(at(thunks)); t && t->u1.AddressOfData; ++t)
            names.insert(
                IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal)
                    ? "#" + std::to_string(IMAGE_ORDINAL(t->u1.Ordinal))
                    : std::string(reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(at(t->u1.AddressOfData))->Name));
    }
    return names;
}

// Runs a program with the dist directory as its working directory, where it finds the driver.
// Returns its exit code and standard output.
struct HostRun {
    DWORD code = ~0u;
    std::string out;
};
HostRun RunHost(const std::string& exe) {
    ChildProcess::Options options;
    options.workDir = DistPath("");
    options.timeoutMs = 10000;
    options.mergeErr = true;
    ChildRun run = RunChild(exe, {}, options);
    if (!run.started) ADD_FAILURE() << "cannot start " << exe;
    if (run.started && !run.ended) ADD_FAILURE() << exe << " did not end within 10 s, and was ended";
    return {run.code, run.out};
}

const char* const kLinks[] = {"gnu", "msvc"};

class LinkedHost : public ::testing::TestWithParam<const char*> {};

TEST_P(LinkedHost, ImportsEveryExportUndecoratedFromTheDriver) {
    std::set<std::string> expected;
    for (const ExportInfo& e : kExports) expected.insert(e.name);
    std::string path = ExamplePath(std::string(GetParam()) + "/bind_all.exe");
    EXPECT_EQ(ImportsFrom(path, EXAMPLE_DRIVER ".dll"), expected) << path;
}

// Runs a host while a simulated Winamp 2.x plays its second track, frozen at 42 s (or the playlist
// and track given); the player is closed again before this returns.
void RunWhileWinampPlays(const std::string& exe, HostRun& r, const std::string& track = "--track 2") {
    Driver d(EXAMPLE_DRIVER);
    ASSERT_TRUE(d.ok());
    SimSession sim(d, DriverRow(EXAMPLE_DRIVER));
    ASSERT_TRUE(sim.Launch("--frozen --position 42 " + track));
    r = RunHost(exe);
}

// A title that no ANSI code page holds, as the hosts read it through GetSongTitleW and print it to a
// pipe: UTF-8, every character whole.
const char kUnicodeTrack[] = "--playlist unicode --track 4";
const char kUnicodeTitle[] = "4. Kateřina Sólyom - Hvězdy 🎵 星";

TEST_P(LinkedHost, PrintsTheSimulatedPlayersStateAndThenItsAbsence) {
    std::string exe = ExamplePath(std::string(GetParam()) + "/minimal_host.exe");
    {
        HostRun r;
        RunWhileWinampPlays(exe, r);
        EXPECT_EQ(r.code, 0u);
        EXPECT_EQ(r.out, "Winamp 2.x is running: \"2. The Copper Lanterns - Slow Tide\" at 42 s\r\n");
    }
    HostRun r = RunHost(exe);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out, "Winamp 2.x is not running\r\n");
    RunWhileWinampPlays(exe, r, kUnicodeTrack);
    EXPECT_EQ(r.out, "Winamp 2.x is running: \"" + std::string(kUnicodeTitle) + "\" at 42 s\r\n");
}

// runtime_binding loads the drivers beside its own EXE: a folder of its own with every driver, a DLL
// that is no driver (the example plug-in) and a copy of the program, which still runs with the dist
// directory as its working directory.
std::string BesideDir(const std::string& link) {
    return ExamplePath(link + "/beside/");
}
std::string RuntimeBindingBesideTheDrivers(const std::string& link) {
    std::string dir = BesideDir(link);
    CreateDirectoryA(dir.c_str(), nullptr);
    for (const DriverInfo& d : kDrivers) {
        std::string dll = std::string(d.name) + ".dll";
        if (!CopyFileA(DistPath(dll).c_str(), (dir + dll).c_str(), FALSE)) return "";
    }
    if (!CopyFileA(ExamplePath("gnu/plugin_host.dll").c_str(), (dir + "plugin_host.dll").c_str(), FALSE))
        return "";
    std::string exe = dir + "runtime_binding.exe";
    if (!CopyFileA(ExamplePath(link + "/runtime_binding.exe").c_str(), exe.c_str(), FALSE)) return "";
    return exe;
}

// The lines of a report in byte order: the host prints them in the order the folder lists the
// DLLs, which is the file system's.
std::multiset<std::string> Lines(const std::string& text) {
    std::multiset<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 2) {
        end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.insert(text.substr(at) + " (no CR LF)");
            break;
        }
        lines.insert(text.substr(at, end - at));
    }
    return lines;
}

// Its report: a line for each driver's player, Winamp 2.x's as given, and one for the plug-in.
std::multiset<std::string> RuntimeBindingReport(const std::string& winamp) {
    std::multiset<std::string> lines{"plugin_host.dll: not a player driver, skipped"};
    for (const DriverInfo& d : kDrivers)
        lines.insert(d.name == std::string(EXAMPLE_DRIVER) ? winamp
                                                           : std::string(d.playerName) + ": not running");
    return lines;
}

TEST_P(LinkedHost, RuntimeBindingReportsEveryDriverBesideIt) {
    std::string exe = RuntimeBindingBesideTheDrivers(GetParam());
    ASSERT_FALSE(exe.empty()) << "copying the drivers and the program failed";
    HostRun r;
    RunWhileWinampPlays(exe, r);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Lines(r.out),
              RuntimeBindingReport("Winamp 2.x: \"2. The Copper Lanterns - Slow Tide\" at 42 s"));
    RunWhileWinampPlays(exe, r, kUnicodeTrack);
    EXPECT_EQ(Lines(r.out),
              RuntimeBindingReport("Winamp 2.x: \"" + std::string(kUnicodeTitle) + "\" at 42 s"));
    r = RunHost(exe);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Lines(r.out), RuntimeBindingReport("Winamp 2.x: not running"));

    // The drivers in the working directory are not looked at: with none beside it, it finds none.
    for (const DriverInfo& d : kDrivers) DeleteFileA((BesideDir(GetParam()) + d.name + ".dll").c_str());
    r = RunHost(exe);
    EXPECT_EQ(r.code, 1u);
    EXPECT_EQ(r.out,
              "plugin_host.dll: not a player driver, skipped\r\nno player driver beside this program\r\n");
}

INSTANTIATE_TEST_SUITE_P(BothToolchains, LinkedHost, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The header's buffer sizes hold every driver's names, and are no larger than the longest needs.
TEST(HeaderConstants, BufferSizesAreTheLongestNames) {
    struct {
        int (PLAYER_CALL* Driver::*fn)(char*, int);
        int size;
        size_t longest;
    } rows[] = {{&Driver::GetPlayerName, PLAYER_NAME_BUFFER_SIZE, 0},
                {&Driver::GetEXE, PLAYER_EXE_BUFFER_SIZE, 0}};
    for (const DriverInfo& info : kDrivers) {
        Driver d(info.name);
        ASSERT_TRUE(d.ok()) << info.name;
        for (auto& row : rows) {
            char buf[64];
            memset(buf, '#', sizeof buf);
            (d.*row.fn)(buf, row.size);
            EXPECT_EQ(buf[row.size], '#') << info.name << ": written past the header's size";
            EXPECT_LT(strnlen(buf, row.size), static_cast<size_t>(row.size)) << info.name;
            row.longest = std::max(row.longest, strnlen(buf, row.size) + 1);
        }
    }
    for (auto& row : rows) EXPECT_EQ(row.longest, static_cast<size_t>(row.size));
}

}  // namespace
