#include "sim_session.h"

#include "timing.h"
#include "wine_path.h"

namespace bench {

namespace {

// simplayer's diagnostic: eject actions received so far.
constexpr UINT kDiagEjectCount = WM_APP + 1;

}  // namespace

std::string DistFile(const std::string& file) {
    return WinePath(std::string(BENCH_DIST_DIR) + "/" + file);
}

bool Exists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

int EjectCount(HWND window) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, kDiagEjectCount, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return -1;
    return static_cast<int>(answer);
}

bool Drain(HWND window, int expected) {
    double end = NowUs() + 10e6;
    for (;;) {
        int n = EjectCount(window);
        if (n < 0) return false;
        if (n >= expected) return true;
        if (NowUs() > end) return false;
        Sleep(1);
    }
}

bool Sim::Start(const Target& t, std::string& why) {
    if (HWND stray = FindWindowA(t.windowClass, nullptr)) {
        (void)stray;
        why = std::string("a window of class \"") + t.windowClass +
              "\" is already open (another player or a test run); its answers would be measured";
        return false;
    }
    std::string exe = DistFile("simplayer.exe");
    // Playing, frozen at a known position, so that answers and paths stay the same throughout;
    // a lifetime, so that a bench that dies leaves no player behind for long.
    std::string command = "\"" + exe + "\" --player " + t.driver + " --frozen --state playing" +
                          " --position " + std::to_string(kPosition) + " --volume " +
                          std::to_string(kVolume) + " --repeat 0 --shuffle 0 --lifetime 900";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        why = "cannot start " + exe;
        return false;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    double end = NowUs() + 10e6;
    while (NowUs() < end) {
        HWND w = FindWindowA(t.windowClass, nullptr);
        DWORD pid = 0;
        if (w) GetWindowThreadProcessId(w, &pid);
        if (w && pid == info.dwProcessId) {
            window_ = w;
            return true;
        }
        if (WaitForSingleObject(process_, 20) == WAIT_OBJECT_0) break;
    }
    why = std::string("simplayer --player ") + t.driver + " showed no window";
    Stop();
    return false;
}

void Sim::Stop() {
    if (!process_) return;
    if (window_ && IsWindow(window_)) PostMessageA(window_, WM_CLOSE, 0, 0);
    // Only the process started here, by its handle.
    if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
    process_ = nullptr;
    window_ = nullptr;
}

}  // namespace bench
