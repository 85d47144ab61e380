/*
 * Owns one process handle from launch or takeover to release. Start and Adopt both call End first,
 * so reusing an object ends its former player. Close and End fall back to Kill when the process is
 * still running, but Close and Kill keep the handle, so ExitCode still works after them.
 */
#include "sim_process.h"

#include <utility>

// Tests done() before the clock, so a zero timeout still polls once; with 50 ms and 20 ms polls it
// tests at about 0, 20, 40 and 60 ms.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD pollMs) {
    ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(pollMs);
    }
}

int SimDiagnostic(HWND window, UINT message) {
    DWORD_PTR answer = 0;
    if (!window || !SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer))
        return kNoAnswer;
    return static_cast<int>(answer);
}

SimProcess::SimProcess(SimProcess&& other) noexcept : process_(std::exchange(other.process_, nullptr)) {}

SimProcess& SimProcess::operator=(SimProcess&& other) noexcept {
    if (this != &other) {
        // Without the self-check above, a self-move would end its own player here.
        End();
        process_ = std::exchange(other.process_, nullptr);
    }
    return *this;
}

bool SimProcess::Start(const std::string& path, const std::string& args, const char* envOptions) {
    End();
    // The child inherits this process's environment, so the variable must be set before
    // CreateProcessA; it is removed after a failed start too.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", envOptions);
    std::string line = "\"" + path + "\"" + (args.empty() ? "" : " " + args);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    BOOL ok =
        CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);
    if (!ok) return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return true;
}

bool SimProcess::Adopt(HWND window) {
    End();
    DWORD pid = 0;
    if (!window || !GetWindowThreadProcessId(window, &pid)) return false;
    // Waiting, Kill, and the process id and exit code queries each need one of these rights.
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    return process_ != nullptr;
}

HWND SimProcess::WaitWindow(const char* windowClass, DWORD timeoutMs) const {
    if (!process_) return nullptr;
    DWORD self = GetProcessId(process_);
    HWND found = nullptr;
    WaitUntil(
        [&] {
            HWND w = FindWindowA(windowClass, nullptr);
            DWORD pid = 0;
            if (w) GetWindowThreadProcessId(w, &pid);
            if (w && pid == self) found = w;
            // An ended process also stops the polling, leaving found null, so WaitUntil's result
            // is not needed.
            return found || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
        },
        timeoutMs);
    return found;
}

bool SimProcess::WaitExit(DWORD timeoutMs) const {
    return !process_ || WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}

int SimProcess::ExitCode(DWORD timeoutMs) const {
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
}

bool SimProcess::Close(HWND window, DWORD timeoutMs) {
    if (!process_) return true;
    if (window && IsWindow(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitExit(timeoutMs)) return true;
    Kill();
    return false;
}

void SimProcess::Kill() {
    if (!process_) return;
    // ExitCode reports this 1 after a kill.
    TerminateProcess(process_, 1);
    WaitExit(5000);
}

void SimProcess::End() {
    if (!process_) return;
    if (!WaitExit(0)) Kill();
    CloseHandle(process_);
    process_ = nullptr;
}
