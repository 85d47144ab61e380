#include "host_run.h"

#include "driver.h"

std::wstring WideOf(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8Of(const std::wstring& wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

std::string HostPath() {
    return DistPath("playerhost.exe");
}

std::string FakeDir() {
    return BuildPath("tests/playerhost/fake");
}

std::string FakePath(const char* variant) {
    return FakeDir() + "\\" + variant + ".dll";
}

namespace {

std::string ReadAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD n;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n) text.append(buffer, n);
    std::string plain;
    for (char c : text)
        if (c != '\r') plain += c;  // the runtime's text mode ends lines with CR LF
    return plain;
}

struct Reader {
    HANDLE pipe;
    std::string* text;
};

DWORD WINAPI ReadThread(void* p) {
    auto* r = static_cast<Reader*>(p);
    *r->text = ReadAll(r->pipe);
    delete r;
    return 0;
}

// One argument as the runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

HostProcess::HostProcess(const std::string& exe, const std::vector<std::string>& args, const Options& options)
    : options_(options) {
    std::wstring line = Quoted(WideOf(exe));
    for (const std::string& a : args) line += L" " + Quoted(WideOf(a));
    line_ = Utf8Of(line);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outWrite = nullptr, errWrite = nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (options.pipes) {
        CreatePipe(&outRead_, &outWrite, &inherit, 0);
        CreatePipe(&errRead_, &errWrite, &inherit, 0);
        SetHandleInformation(outRead_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errRead_, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = options.console ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
    }
    if (options.console) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    const DWORD flags = options.console ? CREATE_NEW_CONSOLE : 0;
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, options.pipes, flags, nullptr,
                                  nullptr, &startup, &process_);
    if (outWrite) CloseHandle(outWrite);
    if (errWrite) CloseHandle(errWrite);
    if (!started) {
        ADD_FAILURE() << "cannot start " << line_;
        process_ = {};
        return;
    }
    if (options.pipes) {
        readers_[0] = CreateThread(nullptr, 0, ReadThread, new Reader{outRead_, &text_[0]}, 0, nullptr);
        readers_[1] = CreateThread(nullptr, 0, ReadThread, new Reader{errRead_, &text_[1]}, 0, nullptr);
    }
}

HostProcess::~HostProcess() {
    if (process_.hProcess) {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    for (HANDLE& t : readers_) {
        if (!t) continue;
        if (WaitForSingleObject(t, 5000) == WAIT_TIMEOUT) CancelSynchronousIo(t);
        WaitForSingleObject(t, 5000);
        CloseHandle(t);
    }
    if (outRead_) CloseHandle(outRead_);
    if (errRead_) CloseHandle(errRead_);
}

// The test's own answer to the events it sends into a host's console, which reach it too. (Not the
// null handler's "ignore": that one would be inherited by every host started afterwards.)
BOOL WINAPI Swallow(DWORD) {
    return TRUE;
}

bool HostProcess::Interrupt() {
    if (!process_.hProcess) return false;
    // Only a process on the same console can send it: join the host's for the moment.
    SetConsoleCtrlHandler(Swallow, TRUE);
    // A console that is still being set up refuses the event (Wine: an invalid handle): tried again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt) Sleep(200);
        FreeConsole();
        if (!AttachConsole(process_.dwProcessId)) continue;
        const BOOL sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        FreeConsole();
        if (sent) return true;
    }
    const DWORD error = GetLastError();
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    ADD_FAILURE() << "cannot send a console event to " << line_ << ": error " << error << ", its state "
                  << code;
    return false;
}

std::vector<std::wstring> HostProcess::ConsoleRows(int rows) const {
    std::vector<std::wstring> text;
    FreeConsole();
    if (!process_.hProcess || !AttachConsole(process_.dwProcessId)) return text;
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
        for (int y = 0; y < rows; ++y) {
            std::wstring row(info.dwSize.X, L' ');
            DWORD got = 0;
            ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, COORD{0, static_cast<SHORT>(y)},
                                        &got);
            row.resize(got);
            while (!row.empty() && row.back() == L' ') row.pop_back();
            text.push_back(row);
        }
    }
    if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
    FreeConsole();
    return text;
}

Result HostProcess::Finish() {
    Result r;
    if (!process_.hProcess) return r;
    if (WaitForSingleObject(process_.hProcess, options_.timeoutMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "playerhost did not end within " << options_.timeoutMs << " ms, ended: " << line_;
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    GetExitCodeProcess(process_.hProcess, &r.code);
    for (HANDLE& t : readers_) {
        if (!t) continue;
        // A pipe that something else still holds open is given up on, not waited for.
        if (WaitForSingleObject(t, 5000) == WAIT_TIMEOUT) CancelSynchronousIo(t);
        WaitForSingleObject(t, 5000);
        CloseHandle(t);
        t = nullptr;
    }
    r.out = text_[0];
    r.err = text_[1];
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

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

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

Fake::Fake() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    log_ = std::string(dir) + "playerhost_fake_" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileA(log_.c_str());
    Set("FAKE_LOG", log_);
}

Fake::~Fake() {
    for (const std::string& name : names_) SetEnvironmentVariableA(name.c_str(), nullptr);
    DeleteFileA(log_.c_str());
}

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
    HANDLE f = CreateFileA(log_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string text = ReadAll(f);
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
    EXPECT_EQ(r.err.rfind("playerhost: ", 0), 0u) << r.err;
    for (const std::string& t : tokens) EXPECT_TRUE(Contains(r.err, t)) << "[" << t << "] in " << r.err;
}
