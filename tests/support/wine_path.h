// The Windows name of a Unix path, for the programs that run under Wine: Wine maps the Unix root to
// drive Z:. Shared by the tests, the soak and the bench.
#pragma once

#include <string>

inline std::string WinePath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// A path given on a command line or in the environment: a Unix one (from the build, under Wine)
// through WinePath, any other as it is.
inline std::string HostPath(const std::string& path) {
    return !path.empty() && path[0] == '/' ? WinePath(path) : path;
}
