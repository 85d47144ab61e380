#include "host_run.h"

#include "driver.h"

std::string HostPath() {
    return DistPath("playerhost.exe");
}

std::string FakeDir() {
    return BuildPath("tests/playerhost/fake");
}

std::string FakePath(const char* variant) {
    return FakeDir() + "\\" + variant + ".dll";
}

// ADD_FAILURE does not stop the test, so the object stays usable after a failed start, and the
// other methods have to cope with a child that never ran.
HostProcess::HostProcess(const std::string& exe, const std::vector<std::string>& args, const Options& options)
    : child_(exe, args, options) {
    if (!child_.started()) ADD_FAILURE() << "cannot start " << child_.commandLine();
}

HostProcess::HostProcess(const std::wstring& exe, const std::vector<std::wstring>& args,
                         const Options& options)
    : child_(exe, args, options) {
    if (!child_.started()) ADD_FAILURE() << "cannot start " << child_.commandLine();
}

// Returns false without a second failure if the child never started, since the constructor has
// reported that already.
bool HostProcess::Interrupt() const {
    if (!child_.started()) return false;
    if (child_.Interrupt()) return true;
    // Read at once, before the calls that build the message can overwrite it.
    const DWORD error = GetLastError();
    ADD_FAILURE() << "cannot send a console event to " << child_.commandLine() << ": error " << error
                  << ", its state " << child_.ExitCode();
    return false;
}

// Reports only a child that started and overran its time, so a failed start is not reported twice.
Result HostProcess::Finish() {
    Result r = child_.Finish();
    if (r.started && !r.ended)
        ADD_FAILURE() << "playerhost did not end within " << child_.options().timeoutMs
                      << " ms, ended: " << child_.commandLine();
    r.out = WithoutCr(r.out);
    r.err = WithoutCr(r.err);
    return r;
}

Result HostAt(const std::string& exe, const std::vector<std::string>& args, DWORD timeoutMs) {
    HostProcess::Options options;
    options.timeoutMs = timeoutMs;
    return HostProcess(exe, args, options).Finish();
}

Result Host(const std::vector<std::string>& args, DWORD timeoutMs) {
    return HostAt(HostPath(), args, timeoutMs);
}

Result HostWide(const std::vector<std::wstring>& args, DWORD timeoutMs) {
    HostProcess::Options options;
    options.timeoutMs = timeoutMs;
    return HostProcess(WideOf(HostPath()), args, options).Finish();
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The last line needs no newline: "a\nb" and "a\nb\n" both give two lines. Empty lines in between
// are kept, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool Exists(const std::string& utf8Path) {
    return GetFileAttributesW(WideOf(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The process id keeps test processes that run side by side apart. Two Fakes in one process would
// share the log and the variables, so only one may live at a time. A leftover log is deleted first
// because the driver appends.
Fake::Fake() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    log_ = std::string(dir) + "playerhost_fake_" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileA(log_.c_str());
    Set("FAKE_LOG", log_);
}

// Removes the variables rather than restoring earlier values, so that no answer leaks into the
// next test.
Fake::~Fake() {
    for (const std::string& name : names_) SetEnvironmentVariableA(name.c_str(), nullptr);
    DeleteFileA(log_.c_str());
}

// Records the name for the destructor; a name set twice is just removed twice.
Fake& Fake::Set(const std::string& name, const std::string& value) {
    SetEnvironmentVariableA(name.c_str(), value.c_str());
    names_.push_back(name);
    return *this;
}

Fake& Fake::SetText(const std::string& name, const std::string& utf8) {
    SetEnvironmentVariableW(WideOf(name).c_str(), WideOf(utf8).c_str());
    names_.push_back(name);
    return *this;
}

std::vector<std::string> Fake::Calls() const {
    // Shared for writing: the driver's open of the log for a line would fail while this one is open,
    // and the line would be lost (for good, when that call then hangs).
    HANDLE f = CreateFileA(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // No log means that no export call was written, which reads as an empty list and not as a
    // failure.
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string text = WithoutCr(ReadAll(f));
    CloseHandle(f);
    return Lines(text);
}

std::string Fake::CallText() const {
    std::string all;
    for (const std::string& c : Calls()) all += c + "\n";
    return all;
}

void ExpectRefused(const Result& r, DWORD code, const std::vector<std::string>& tokens) {
    EXPECT_EQ(r.code, code) << r.err;
    EXPECT_EQ(r.out, "");
    // A search backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(r.err.rfind("playerhost: ", 0), 0u) << r.err;
    for (const std::string& t : tokens) EXPECT_TRUE(Contains(r.err, t)) << "[" << t << "] in " << r.err;
}
