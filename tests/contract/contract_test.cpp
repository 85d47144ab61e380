// The built files as a host sees them: the export table, the calling convention, the entry point,
// the imports, the version resource and the size. Runs over every shipped driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver_table.h"
#include "export_table.h"
#include "recorder.h"

namespace {

// The only platform calls a driver may import: those of the twenty, and the W calls of the Unicode
// pair (GetWindowTextW, SendMessageW for nerine's WM_GETTEXT, ShellExecuteW).
const std::set<std::string> kAllowedImports[] = {
    {"KERNEL32.dll", "GetCurrentThreadId", "GetProcessHeap", "GetSystemTimeAsFileTime", "HeapAlloc",
     "HeapFree"},
    {"USER32.dll", "AttachThreadInput", "FindWindowA", "GetForegroundWindow", "GetWindowTextA",
     "GetWindowTextW", "GetWindowThreadProcessId", "PostMessageA", "SendMessageA", "SendMessageW",
     "SetForegroundWindow"},
    {"SHELL32.dll", "ShellExecuteA", "ShellExecuteW"},
};

// What a media-session driver imports besides: its worker thread, events and lock, the deadline's
// clock, combase bound at run time, the module reference its worker holds (and the pin, the last
// resort), and the ANSI conversion of a title.
const std::set<std::string> kSessionImports = {
    "CloseHandle",
    "CreateEventW",
    "CreateThread",
    "DeleteCriticalSection",
    "EnterCriticalSection",
    "FreeLibrary",
    "FreeLibraryAndExitThread",
    "GetModuleHandleExW",
    "GetProcAddress",
    "GetTickCount",
    "InitializeCriticalSection",
    "LeaveCriticalSection",
    "LoadLibraryExW",
    "ResetEvent",
    "SetEvent",
    "Sleep",
    "WaitForMultipleObjects",
    "WaitForSingleObject",
    "WideCharToMultiByte",
};

// The build's size targets (players/CMakeLists.txt): 9216 bytes on x86 and 8192 on x64; the
// media-session driver, which carries its live view (worker, COM calls, event delegates), 20480.
constexpr size_t kSizeTarget = PLAYER_SIZE_TARGET;
constexpr size_t kSessionSizeTarget = PLAYER_SESSION_SIZE_TARGET;

bool IsSession(const DriverInfo& d) {
    return d.protocol == Protocol::MediaSession;
}

class Contract : public ::testing::TestWithParam<DriverInfo> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rec.driver().ok()) << "cannot load " << GetParam().name;
        base = reinterpret_cast<BYTE*>(rec.driver().module());
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    }
    const IMAGE_DATA_DIRECTORY& Dir(int i) const { return nt->OptionalHeader.DataDirectory[i]; }
    template <typename T>
    T* At(DWORD rva) const {
        return reinterpret_cast<T*>(base + rva);
    }
    // The recorder keeps every call away from real windows while the exports are called blind.
    Recorder rec{GetParam().name};
    BYTE* base = nullptr;
    IMAGE_NT_HEADERS* nt = nullptr;
};

// The twenty keep the names and ordinals of 1.0, 1 to 20 in the byte order of the names; the Unicode
// pair follows at 21 and 22.
constexpr bool TwentyInNameOrderThenThePair() {
    constexpr size_t kCount = sizeof(kExports) / sizeof(kExports[0]);
    if (kCount != 22) return false;
    for (size_t i = 0; i < kCount; ++i)
        if (kExports[i].ordinal != static_cast<int>(i) + 1) return false;
    for (size_t i = 1; i < 20; ++i) {
        const char* a = kExports[i - 1].name;
        const char* b = kExports[i].name;
        while (*a && *a == *b) ++a, ++b;
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
    }
    return std::string_view(kExports[20].name) == "GetSongTitleW" &&
           std::string_view(kExports[21].name) == "StartPlayerW";
}
static_assert(TwentyInNameOrderThenThePair());

TEST_P(Contract, ExportsExactlyTheListByNameAndOrdinal) {
    ASSERT_NE(Dir(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress, 0u);
    auto* exp = At<IMAGE_EXPORT_DIRECTORY>(Dir(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    constexpr size_t kCount = sizeof(kExports) / sizeof(kExports[0]);
    ASSERT_EQ(kCount, 22u);
    EXPECT_EQ(exp->Base, 1u);
    EXPECT_EQ(exp->NumberOfFunctions, kCount);
    ASSERT_EQ(exp->NumberOfNames, kCount);
    auto* names = At<DWORD>(exp->AddressOfNames);
    auto* ordinals = At<WORD>(exp->AddressOfNameOrdinals);
    // The name table is sorted, as the loader's binary search needs; the pair sits among the twenty
    // there, while its ordinals come after them.
    std::vector<std::string> sorted;
    for (const ExportInfo& e : kExports) sorted.push_back(e.name);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < kCount; ++i) {
        EXPECT_STREQ(At<char>(names[i]), sorted[i].c_str()) << "name " << i;
        const ExportInfo* e = nullptr;
        for (const ExportInfo& x : kExports)
            if (sorted[i] == x.name) e = &x;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ordinals[i] + exp->Base, static_cast<DWORD>(e->ordinal)) << e->name;
        FARPROC byName = rec.driver().Proc(e->name);
        EXPECT_NE(byName, nullptr) << e->name;
        EXPECT_EQ(byName, rec.driver().Proc(e->ordinal)) << e->name;
    }
}

#if defined(__i386__)
// Calls fn with `args` zero arguments and returns how many bytes of them it removed from the stack.
int BytesRemoved(FARPROC fn, int args) {
    int left;
    __asm__ volatile(
        "mov %%esp, %%esi\n\t"
        "mov %[n], %%ecx\n\t"
        "1:\n\t"
        "test %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "push $0\n\t"
        "dec %%ecx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "call *%[fn]\n\t"
        "mov %%esi, %%ecx\n\t"
        "sub %%esp, %%ecx\n\t"
        "mov %%esi, %%esp\n\t"
        : "=&c"(left)
        : [fn] "b"(fn), [n] "D"(args)
        : "eax", "edx", "esi", "memory", "cc");
    return args * 4 - left;
}

TEST_P(Contract, EveryExportIsStdcall) {
    // With the window absent and null arguments every export must return without touching anything.
    rec.world.present = false;
    for (const ExportInfo& e : kExports) {
        FARPROC fn = rec.driver().Proc(e.name);
        ASSERT_NE(fn, nullptr) << e.name;
        EXPECT_EQ(BytesRemoved(fn, e.args), e.args * 4) << e.name;
    }
}

#endif

TEST_P(Contract, EntryPointSucceedsForEveryReason) {
    auto entry = reinterpret_cast<FARPROC>(base + nt->OptionalHeader.AddressOfEntryPoint);
#if defined(__i386__)
    EXPECT_EQ(BytesRemoved(entry, 3), 12) << "DllMain is the stdcall entry point itself";
#endif
    using Main = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
        EXPECT_EQ(std::bit_cast<Main>(entry)(reinterpret_cast<HINSTANCE>(base), reason, nullptr), TRUE)
            << reason;
    EXPECT_TRUE(rec.world.log.empty()) << "the entry point calls nothing";
}

TEST_P(Contract, BuiltForThisArchitecture) {
#if defined(__i386__)
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
#else
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
#endif
    EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST_P(Contract, ImportsOnlyThePlatformCallsItMakes) {
    auto* desc = At<IMAGE_IMPORT_DESCRIPTOR>(Dir(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    std::set<std::string> dlls;
    for (; desc->Name; ++desc) {
        std::string dll = At<char>(desc->Name);
        dlls.insert(dll);
        const std::set<std::string>* allowed = nullptr;
        for (const auto& set : kAllowedImports)
            if (_stricmp(set.begin()->c_str(), dll.c_str()) == 0 || set.count(dll)) allowed = &set;
        ASSERT_NE(allowed, nullptr) << "imports from " << dll;
        for (auto* thunk = At<IMAGE_THUNK_DATA>(desc->OriginalFirstThunk); thunk->u1.AddressOfData; ++thunk) {
            ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) << dll << " by ordinal";
            std::string fn = reinterpret_cast<char*>(At<IMAGE_IMPORT_BY_NAME>(thunk->u1.AddressOfData)->Name);
            bool session = IsSession(GetParam()) && _stricmp(dll.c_str(), "KERNEL32.dll") == 0 &&
                           kSessionImports.count(fn);
            EXPECT_TRUE(allowed->count(fn) || session) << dll << "!" << fn;
        }
    }
    EXPECT_TRUE(dlls.count("USER32.dll"));
    EXPECT_EQ(Dir(IMAGE_DIRECTORY_ENTRY_TLS).VirtualAddress, 0u) << "no TLS directory";
}

TEST_P(Contract, FileIsSmallAndCarriesAVersion) {
    std::string path = DistPath(std::string(GetParam().name) + ".dll");
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << path;
    printf("%s: %zu bytes\n", GetParam().name, bytes.size());
    EXPECT_LE(bytes.size(), IsSession(GetParam()) ? kSessionSizeTarget : kSizeTarget);

    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no VERSIONINFO";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    for (const char* key : {"ProductName", "FileDescription", "FileVersion", "OriginalFilename"}) {
        char* value = nullptr;
        UINT length = 0;
        std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
        ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << key;
        EXPECT_GT(length, 1u) << key;
    }
    // The description of the driver's row in the table is the one the resource carries.
    char* description = nullptr;
    UINT descriptionLength = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&description), &descriptionLength));
    EXPECT_STREQ(description, GetParam().description);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

INSTANTIATE_TEST_SUITE_P(AllDrivers, Contract, ::testing::ValuesIn(kDrivers),
                         [](const ::testing::TestParamInfo<DriverInfo>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
