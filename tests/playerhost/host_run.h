// playerhost run as a child process, the way a user runs it, with the failures of the run reported
// to the test. Shared by the stand-in driver's cases and the players' cases.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "child_process.h"

// A run's result, CR LF made LF in its out and err.
using Result = ChildRun;

// The Windows paths of the host beside the shipped drivers and of a stand-in driver's variant.
std::string HostPath();
// The folder of the stand-in drivers, in the build tree.
std::string FakeDir();
std::string FakePath(const char* variant = "fake_driver");

// One run of a playerhost.exe (args in UTF-8) through the kit's runner, with a start, a Ctrl+C or an
// end that fails made the test's failure, naming the run.
class HostProcess {
  public:
    using Options = ChildProcess::Options;
    HostProcess(const std::string& exe, const std::vector<std::string>& args, const Options& options);
    // Words in UTF-16, for what UTF-8 cannot carry (a lone surrogate).
    HostProcess(const std::wstring& exe, const std::vector<std::wstring>& args, const Options& options);

    bool Interrupt() const;
    std::vector<std::wstring> ConsoleRows(int rows) const { return child_.ConsoleRows(rows); }
    // Waits for the end; a host still running at the time-out is ended.
    Result Finish();

  private:
    ChildProcess child_;
};

// Runs a playerhost.exe with the arguments and waits for it.
Result HostAt(const std::string& exe, const std::vector<std::string>& args, DWORD timeoutMs = 60000);
// The playerhost.exe beside the shipped drivers.
Result Host(const std::vector<std::string>& args, DWORD timeoutMs = 60000);
Result HostWide(const std::vector<std::wstring>& args, DWORD timeoutMs = 60000);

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
