#include "driver.h"

Driver::Driver(const char* name) : player_host::Api{}, name_(name) {
    module_ = LoadLibraryA(DistPath(name_ + ".dll").c_str());
    if (!module_) return;
    bound_ = player_host::BindByName(module_, *this) == 0;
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
