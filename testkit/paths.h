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
