/*
 * Keeps a driver DLL loaded for the object's lifetime and binds its exports by name into the
 * inherited function table.
 */
#include "driver.h"

Driver::Driver(const char* name) : Driver(name, DistPath(std::string(name) + ".dll")) {}

Driver::Driver(const char* name, const std::string& path) : player_host::Api{}, name_(name) {
    module_ = LoadLibraryA(path.c_str());
    if (!module_) return;
    // A shipped driver has all of them, the Unicode pair included.
    bound_ = player_host::BindByName(module_, *this) == 0 && GetSongTitleW && StartPlayerW;
}

Driver::~Driver() {
    // Pointers taken from the module must not be called after this.
    if (module_) FreeLibrary(module_);
}

FARPROC Driver::Proc(const char* exportName) const {
    return GetProcAddress(module_, exportName);
}

FARPROC Driver::Proc(int ordinal) const {
    // The ordinal travels in the pointer's low word.
    return GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
}
