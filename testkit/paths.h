// Where a test or a test tool finds the files of the build: beside itself, at run time. Each program
// that links the kit is given, by testkit_locate() in testkit/CMakeLists.txt, the relative path from
// its own directory to the top of the build tree, so that no absolute path is compiled in and the
// tree runs from wherever it is, under Wine or on Windows alike: every path starts from the
// program's own Windows path, so there is no Unix path to convert.
#pragma once

#include <string>

// The directory of the running program, with a trailing backslash.
std::string ExeDir();

// The full Windows path of a file of the build tree, given relative to its top ("dist/kestrel.dll").
std::string BuildPath(const std::string& relative);

// A file in the dist directory: the drivers, playerhost and simplayer.
std::string DistPath(const std::string& file);

// A copy of simplayer named like a real player's executable, in the sim directory.
std::string SimPath(const std::string& exe);

// A path as a user gives it on a command line or in the environment, absolute or relative to the
// current directory, as a full Windows path.
std::string FullPath(const std::string& path);

// True if a file (not a directory) is there.
bool FileExists(const std::string& path);
