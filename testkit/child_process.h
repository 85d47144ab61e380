// A program run as a child process, the way a user's shell runs it: the command line in Unicode,
// standard output and standard error captured through pipes (read on threads of their own, so that
// neither fills up and stops the child), and a time-out after which a hung child is ended. No test
// framework here: what went wrong is in the result, for the caller to report.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ChildRun {
    bool started = false;
    bool ended = false;  // false: still running at the time-out, and then ended (code 99)
    DWORD code = 0xFFFFFFFF;
    std::string out, err;  // byte for byte as written
};

class ChildProcess {
  public:
    struct Options {
        DWORD timeoutMs = 60000;
        std::string workDir;  // UTF-8; empty: the caller's
        // Standard error into out as well, in the order written.
        bool mergeErr = false;
        // A console of its own (hidden), which Interrupt can send Ctrl+C to; with pipes false the
        // child writes to that console instead of pipes.
        bool console = false;
        bool pipes = true;
    };
    // exe and args in UTF-8, each quoted so that the child's runtime reads back exactly these words.
    // Started at once; Finish waits for it.
    ChildProcess(const std::string& exe, const std::vector<std::string>& args, const Options& options);
    // The same in UTF-16, for words that UTF-8 cannot carry (a lone surrogate).
    ChildProcess(const std::wstring& exe, const std::vector<std::wstring>& args, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return process_.hProcess != nullptr; }
    // The command line as passed, in UTF-8, to name the run in a message.
    const std::string& commandLine() const { return line_; }
    const Options& options() const { return options_; }
    // STILL_ACTIVE while it runs.
    DWORD ExitCode() const;

    // Ctrl+C into the child's console; false (with the last error set) when it cannot be sent.
    // (Wine sends no Ctrl+Break from another process, to any process group.)
    bool Interrupt() const;
    // The text of the child's console, row by row, read while it runs.
    std::vector<std::wstring> ConsoleRows(int rows) const;
    // Waits for the end (ending the child at the time-out) and collects its output.
    ChildRun Finish();

  private:
    std::string line_;
    Options options_;
    PROCESS_INFORMATION process_{};
    HANDLE outRead_ = nullptr, errRead_ = nullptr;
    HANDLE readers_[2] = {};
    std::string text_[2];
};

// Runs a program to its end.
ChildRun RunChild(const std::string& exe, const std::vector<std::string>& args,
                  const ChildProcess::Options& options = {});

// Everything left to read from a pipe or a file.
std::string ReadAll(HANDLE file);

// The text without its CRs (the C runtime's text mode ends each line with CR LF).
std::string WithoutCr(const std::string& text);

std::wstring WideOf(const std::string& utf8);
std::string Utf8Of(const std::wstring& wide);
