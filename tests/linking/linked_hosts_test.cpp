// The example hosts, linked once against each import library: every call must arrive in the import
// table as the driver's undecorated export (on x86 the compiler asks for _Name@bytes), and the host
// must run against a real driver and a simulated player.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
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
    std::string dist = DistPath("");
    ChildRun run = RunChild("\"" + exe + "\"", dist.c_str(), 10000, true);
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

TEST_P(LinkedHost, PrintsTheSimulatedPlayersStateAndThenItsAbsence) {
    std::string exe = ExamplePath(std::string(GetParam()) + "/minimal_host.exe");
    {
        Driver d(EXAMPLE_DRIVER);
        ASSERT_TRUE(d.ok());
        SimSession sim(d, DriverRow(EXAMPLE_DRIVER));
        ASSERT_TRUE(sim.Launch("--frozen --position 42 --track 2"));
        HostRun r = RunHost(exe);
        EXPECT_EQ(r.code, 0u);
        EXPECT_EQ(r.out, "Winamp 2.x is running: \"2. The Copper Lanterns - Slow Tide\" at 42 s\r\n");
    }
    HostRun r = RunHost(exe);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out, "Winamp 2.x is not running\r\n");
}

INSTANTIATE_TEST_SUITE_P(BothImportLibraries, LinkedHost, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
