#include "driver.h"

#include "export_table.h"

static_assert(sizeof(kExports) / sizeof(kExports[0]) == 20, "the export list has twenty entries");
static_assert(sizeof(DriverApi) == sizeof(kExports) / sizeof(kExports[0]) * sizeof(FARPROC),
              "DriverApi holds one pointer per export, in ordinal order");

std::string DistPath(const std::string& file) {
    std::string dir = PLAYER_DIST_DIR;
    // Wine maps the Unix root to drive Z:.
    std::string path = "Z:" + dir + "/" + file;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string ExeDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

Driver::Driver(const char* name) : DriverApi{}, name_(name) {
    module_ = LoadLibraryA(DistPath(name_ + ".dll").c_str());
    if (!module_) return;
    // DriverApi's members are in ordinal order, one pointer each.
    auto** slots = reinterpret_cast<FARPROC*>(static_cast<DriverApi*>(this));
    bound_ = true;
    for (size_t i = 0; i < sizeof(kExports) / sizeof(kExports[0]); ++i) {
        slots[i] = GetProcAddress(module_, kExports[i].name);
        if (!slots[i]) bound_ = false;
    }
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
