#include "paths.h"

#include <windows.h>

// Written by testkit_locate() for each program: from its directory to the top of the build tree.
extern const char kTestkitBuildTop[];

std::string ExeDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string BuildPath(const std::string& relative) {
    std::string path = ExeDir() + kTestkitBuildTop + "/" + relative;
    for (char& c : path)
        if (c == '/') c = '\\';
    // Without the "..": the shell and the loader get a plain path, as a host would give them.
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n && n < MAX_PATH ? std::string(full, n) : path;
}

std::string DistPath(const std::string& file) {
    return BuildPath("dist/" + file);
}

std::string SimPath(const std::string& exe) {
    return BuildPath("sim/" + exe);
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(full, n) : path;
}

bool FileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
