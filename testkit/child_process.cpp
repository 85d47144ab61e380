/*
 * Starts a program with its output redirected into pipes or a console of its own, and hands back
 * its exit code and text. The constructor quotes the words into one command line, creates the
 * pipes and the process, then starts a thread for each pipe, which fills its slot in `text_`.
 * Finish waits for the process first and for those threads second, and only then copies the text.
 * The destructor does the same teardown for a child that was never finished. Interrupt and
 * ConsoleRows work by attaching the caller to the child's console for a moment.
 */
#include "child_process.h"

// Ends at a read of zero bytes or a failed one. On a pipe the read fails once the last write end
// is closed, or when EndReader cancels it; the text gathered so far is returned either way.
std::string ReadAll(HANDLE file) {
    std::string text;
    char buffer[4096];
    DWORD n;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n) text.append(buffer, n);
    return text;
}

std::string WithoutCr(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != '\r') plain += c;
    return plain;
}

// The first call only measures, the second converts. The length is passed explicitly, so no
// terminator is counted and embedded nulls survive. Empty input measures 0 and gives an empty
// string.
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

namespace {

std::vector<std::wstring> WidesOf(const std::vector<std::string>& args) {
    std::vector<std::wstring> wide;
    wide.reserve(args.size());
    for (const std::string& a : args) wide.push_back(WideOf(a));
    return wide;
}

// Allocated by the constructor and deleted by ReadThread. `text` points into the ChildProcess, so
// that object must outlive the thread.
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
        // Backslashes are special only in front of a quote, so they are held back until the next
        // character is known. In a\b the one is written as it is; in a\"b it becomes three, two
        // for the backslash and one to escape the quote.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

// A reader still blocked after the child's end (something else holds the pipe open) is given up on,
// not waited for.
void EndReader(HANDLE& thread) {
    if (!thread) return;
    if (WaitForSingleObject(thread, 5000) == WAIT_TIMEOUT) CancelSynchronousIo(thread);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    // Cleared so that the destructor, running after Finish, skips this thread.
    thread = nullptr;
}

// The caller's own answer to the events it sends into a child's console, which reach it too. (Not
// the null handler's "ignore": that one would be inherited by every child started afterwards.)
BOOL WINAPI Swallow(DWORD) {
    // TRUE marks the event as handled, so the default handler, which would end the caller, does
    // not run.
    return TRUE;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& exe, const std::vector<std::string>& args,
                           const Options& options)
    : ChildProcess(WideOf(exe), WidesOf(args), options) {}

ChildProcess::ChildProcess(const std::wstring& exe, const std::vector<std::wstring>& args,
                           const Options& options)
    : options_(options) {
    std::wstring line = Quoted(exe);
    for (const std::wstring& a : args) line += L" " + Quoted(a);
    line_ = Utf8Of(line);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outWrite = nullptr, errWrite = nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (options.pipes) {
        CreatePipe(&outRead_, &outWrite, &inherit, 0);
        // Both ends were created inheritable; the read end is taken back so that the child gets
        // only the write end.
        SetHandleInformation(outRead_, HANDLE_FLAG_INHERIT, 0);
        if (!options.mergeErr) {
            CreatePipe(&errRead_, &errWrite, &inherit, 0);
            SetHandleInformation(errRead_, HANDLE_FLAG_INHERIT, 0);
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = options.console ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = outWrite;
        startup.hStdError = options.mergeErr ? outWrite : errWrite;
    }
    if (options.console) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    const DWORD flags = options.console ? CREATE_NEW_CONSOLE : 0;
    const std::wstring dir = WideOf(options.workDir);
    // With no application name, the program is taken from the first quoted word of the line. The
    // line must be a writable buffer, hence `data()`. Handles are inherited only when there are
    // pipes to pass on.
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, options.pipes, flags, nullptr,
                                        dir.empty() ? nullptr : dir.c_str(), &startup, &process_);
    // Only the child holds the write ends now, so that the reads end when it does.
    if (outWrite) CloseHandle(outWrite);
    if (errWrite) CloseHandle(errWrite);
    if (!started) {
        // A null hProcess is what started() and the other methods test for.
        process_ = {};
        return;
    }
    if (outRead_)
        readers_[0] = CreateThread(nullptr, 0, ReadThread, new Reader{outRead_, &text_[0]}, 0, nullptr);
    if (errRead_)
        readers_[1] = CreateThread(nullptr, 0, ReadThread, new Reader{errRead_, &text_[1]}, 0, nullptr);
}

ChildProcess::~ChildProcess() {
    if (process_.hProcess) {
        // The child is ended before the readers are waited for: its write ends close with it,
        // which lets their reads finish.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    for (HANDLE& t : readers_) EndReader(t);
    if (outRead_) CloseHandle(outRead_);
    if (errRead_) CloseHandle(errRead_);
}

DWORD ChildProcess::ExitCode() const {
    DWORD code = 0xFFFFFFFF;
    if (process_.hProcess) GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

bool ChildProcess::Interrupt() const {
    if (!process_.hProcess) return false;
    // Only a process on the same console can send it: join the child's for the moment.
    SetConsoleCtrlHandler(Swallow, TRUE);
    // A console that is still being set up refuses the event (Wine: an invalid handle): tried again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt) Sleep(200);
        FreeConsole();
        if (!AttachConsole(process_.dwProcessId)) continue;
        const BOOL sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        // Saved because FreeConsole may overwrite it, and restored below for the caller.
        const DWORD error = GetLastError();
        FreeConsole();
        if (sent) return true;
        SetLastError(error);
    }
    return false;
}

std::vector<std::wstring> ChildProcess::ConsoleRows(int rows) const {
    std::vector<std::wstring> text;
    // A process has at most one console, so the caller's own must be let go before attaching; it
    // is not attached again afterwards.
    FreeConsole();
    if (!process_.hProcess || !AttachConsole(process_.dwProcessId)) return text;
    // CONOUT$ opens the attached console's active screen buffer, even where the caller's standard
    // output is redirected.
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
        for (int y = 0; y < rows; ++y) {
            // As wide as the buffer, not the window; `rows` likewise counts from the buffer's top.
            // The padding blanks are trimmed below.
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

ChildRun ChildProcess::Finish() {
    ChildRun r;
    r.started = started();
    if (!r.started) return r;
    r.ended = WaitForSingleObject(process_.hProcess, options_.timeoutMs) == WAIT_OBJECT_0;
    if (!r.ended) {
        TerminateProcess(process_.hProcess, 99);
        // TerminateProcess returns before the process is gone; without this wait the exit code
        // could still read STILL_ACTIVE instead of 99.
        WaitForSingleObject(process_.hProcess, 5000);
    }
    GetExitCodeProcess(process_.hProcess, &r.code);
    // The threads store their text only when their reading ends, so they are waited for before
    // `text_` is copied. With mergeErr there is no second reader and `err` stays empty.
    for (HANDLE& t : readers_) EndReader(t);
    r.out = text_[0];
    r.err = text_[1];
    return r;
}

ChildRun RunChild(const std::string& exe, const std::vector<std::string>& args,
                  const ChildProcess::Options& options) {
    return ChildProcess(exe, args, options).Finish();
}
