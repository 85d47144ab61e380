#include "driver.h"

#include <algorithm>

namespace playerhost {

using player_host::kExportCount;
using player_host::kExportNames;

namespace {

std::string ExeDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n < MAX_PATH ? n : 0);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

bool EndsWithDll(const std::string& s) {
    return s.size() >= 4 && !_stricmp(s.c_str() + s.size() - 4, ".dll");
}

std::string SystemMessage(DWORD code) {
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                             text, sizeof text, nullptr);
    while (n && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.'))
        text[--n] = 0;
    return n ? std::string(text) + " (error " + std::to_string(code) + ")" : "error " + std::to_string(code);
}

HMODULE Load(const std::string& path, std::string& error) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "no driver at " + path;
        return nullptr;
    }
    // Its own directory first for whatever it imports; no dialog box for a missing dependency.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        DWORD code = GetLastError();
        error = "cannot load " + path + ": " +
                (code == ERROR_BAD_EXE_FORMAT
                     ? "not a DLL for this " + std::to_string(sizeof(void*) * 8) + "-bit host"
                     : SystemMessage(code));
    }
    return module;
}

// By ordinal, each slot must also be the function that the export's name gives: a DLL that is not
// a driver may well have twenty ordinals, and calling one of them as an export would crash.
bool Bind(HMODULE module, bool byOrdinal, const std::string& path, player_host::Api& api,
          std::string& error) {
    player_host::Slots slots = {};
    std::string missing;
    int missed = 0;
    for (int i = 0; i < kExportCount; ++i) {
        FARPROC byName = GetProcAddress(module, kExportNames[i]);
        FARPROC p = byOrdinal ? GetProcAddress(module, MAKEINTRESOURCEA(i + 1)) : byName;
        if (p && p == byName) {
            slots[i] = p;
            continue;
        }
        if (missed++) missing += ", ";
        missing += byOrdinal ? std::to_string(i + 1) + " " + kExportNames[i] : kExportNames[i];
    }
    if (missed) {
        error = path + " is not a player driver: " + std::to_string(missed) + " of the " +
                std::to_string(kExportCount) + " exports " +
                (byOrdinal ? "are not at their ordinals: " : "are missing: ") + missing;
        return false;
    }
    api = player_host::ApiFrom(slots);
    return true;
}

}  // namespace

std::string DriverPath(const std::string& arg) {
    std::string path = arg;
    if (arg.find_first_of("\\/:") == std::string::npos)
        path = ExeDir() + (EndsWithDll(arg) ? arg : arg + ".dll");
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n && n < MAX_PATH ? std::string(full, n) : path;
}

std::string DriverName(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/:") + 1);
    return EndsWithDll(name) ? name.substr(0, name.size() - 4) : name;
}

std::vector<std::string> DriversBeside() {
    const std::string dir = ExeDir();
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The pattern also matches short 8.3 names; only real .dll files count.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWithDll(found.cFileName))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // The directory's own order differs between file systems; the list's must not.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    for (std::string& name : names) name = dir + name;
    return names;
}

bool Driver::Open(const std::string& path, bool byOrdinal, std::string& error) {
    Close();
    module_ = Load(path, error);
    if (!module_) return false;
    if (!Bind(module_, byOrdinal, path, api_, error)) {
        Close();
        return false;
    }
    ctx_ = api_.InitPlayer();
    if (!ctx_) {
        error = "InitPlayer of " + path + " returned no context";
        Close();
        return false;
    }
    path_ = path;
    name_ = DriverName(path);
    return true;
}

void Driver::Close() {
    if (ctx_) api_.DestroyPlayer(ctx_);
    ctx_ = nullptr;
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    api_ = {};
}

}  // namespace playerhost
