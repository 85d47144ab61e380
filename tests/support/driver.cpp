#include "driver.h"

#include "export_table.h"
#include "wine_path.h"

namespace {

constexpr bool SameName(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The host's header spells the list out for host authors; it must stay the generated one: the twenty,
// then the Unicode pair.
constexpr bool HostNamesMatchExportList() {
    constexpr int kTwenty = player_host::kExportCount;
    if (sizeof(kExports) / sizeof(kExports[0]) != kTwenty + player_host::kUnicodeExportCount) return false;
    for (int i = 0; i < kTwenty + player_host::kUnicodeExportCount; ++i) {
        const char* name =
            i < kTwenty ? player_host::kExportNames[i] : player_host::kUnicodeExportNames[i - kTwenty];
        if (kExports[i].ordinal != i + 1 || !SameName(kExports[i].name, name)) return false;
    }
    return true;
}
static_assert(HostNamesMatchExportList(), "host_api.h lists the exports in ordinal order");

}  // namespace

std::string DistPath(const std::string& file) {
    return WinePath(std::string(PLAYER_DIST_DIR) + "/" + file);
}

std::string ExeDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

Driver::Driver(const char* name) : player_host::Api{}, name_(name) {
    module_ = LoadLibraryA(DistPath(name_ + ".dll").c_str());
    if (!module_) return;
    // A shipped driver has all of them, the Unicode pair included.
    bound_ = player_host::BindByName(module_, *this) == 0 && GetSongTitleW && StartPlayerW;
}

Driver::~Driver() {
    if (module_) FreeLibrary(module_);
}

FARPROC Driver::Proc(const char* exportName) const {
    return GetProcAddress(module_, exportName);
}

FARPROC Driver::Proc(int ordinal) const {
    return GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
}
