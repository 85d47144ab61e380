// Runs a console program to its end with its output captured through pipes, as a user's shell runs
// it: the exit code, standard output and standard error, byte for byte.
#pragma once

#include <windows.h>

#include <string>

struct ChildRun {
    bool started = false;
    bool ended = false;  // false: still running when the time was up, and then ended by its handle
    DWORD code = 0xFFFFFFFF;
    std::string out, err;
};

// commandLine is passed as given (quote the program and the arguments yourself). workDir null: the
// caller's. With mergeErr, standard error goes to out as well, in the order written.
ChildRun RunChild(const std::string& commandLine, const char* workDir = nullptr, DWORD timeoutMs = 60000,
                  bool mergeErr = false);

// Everything left to read from a pipe or a file.
std::string ReadAll(HANDLE file);

// The text with the CR of each CR LF dropped (the C runtime's text mode writes CR LF).
std::string WithoutCr(const std::string& text);
