// playerhost run as a child process, the way a user runs it: exit code, stdout and stderr captured
// through pipes, the command line in Unicode, and a time-out after which a hung child is ended and
// the case named. Shared by the stand-in driver's cases and the players' cases.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

struct Result {
    DWORD code = 0xFFFFFFFF;
    std::string out, err;  // as written, CR LF made LF
};

std::wstring WideOf(const std::string& utf8);
std::string Utf8Of(const std::wstring& wide);

// The Windows paths of the host beside the shipped drivers and of a stand-in driver's variant.
std::string HostPath();
// The folder of the stand-in drivers, in the build tree.
std::string FakeDir();
std::string FakePath(const char* variant = "fake_driver");

// One run of a playerhost.exe (args in UTF-8). Started at once; Finish waits for it.
class HostProcess {
  public:
    struct Options {
        DWORD timeoutMs = 60000;
        // A console of its own (hidden), which Interrupt can send Ctrl+C to; with pipes false the
        // host writes to that console instead of pipes.
        bool console = false;
        bool pipes = true;
    };
    HostProcess(const std::string& exe, const std::vector<std::string>& args, const Options& options);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Ctrl+C into the host's console; false when it cannot be sent. (Wine sends no Ctrl+Break
    // from another process, to any process group.)
    bool Interrupt();
    // The text of the host's console, row by row, read while it runs.
    std::vector<std::wstring> ConsoleRows(int rows) const;
    // Waits for the end (ending the child at the time-out, a failure that names it) and collects.
    Result Finish();
    DWORD pid() const { return process_.dwProcessId; }

  private:
    std::string line_;
    Options options_;
    PROCESS_INFORMATION process_{};
    HANDLE outRead_ = nullptr, errRead_ = nullptr;
    HANDLE readers_[2] = {};
    std::string text_[2];
};

// Runs a playerhost.exe with the arguments and waits for it.
Result HostAt(const std::string& exe, const std::vector<std::string>& args, DWORD timeoutMs = 60000);
// The playerhost.exe beside the shipped drivers.
Result Host(const std::vector<std::string>& args, DWORD timeoutMs = 60000);

bool Contains(const std::string& text, const std::string& part);
std::vector<std::string> Lines(const std::string& text);
bool Exists(const std::string& utf8Path);

// The stand-in driver's answers for one run, passed on through the environment; all cleared again.
class Fake {
  public:
    Fake();
    ~Fake();
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;
    // The value in the ANSI code page, as an A call would set it.
    Fake& Set(const std::string& name, const std::string& value);
    // The value in UTF-8, for text outside the code page.
    Fake& SetText(const std::string& name, const std::string& utf8);
    // The export calls of the run, one per line.
    std::vector<std::string> Calls() const;
    std::string CallText() const;

  private:
    std::string log_;
    std::vector<std::string> names_;
};

// The usage error and load error checks that every refused run shares: the code, nothing on stdout,
// one message with the prefix that names each offending token.
void ExpectRefused(const Result& r, DWORD code, const std::vector<std::string>& tokens);
