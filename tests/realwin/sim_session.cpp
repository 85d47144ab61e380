#include "sim_session.h"

#include "wine_path.h"

namespace {

// Answered by every simulated player's main window; see tools/simplayer.
constexpr UINT kDiagEjectCount = WM_APP + 1;
constexpr UINT kDiagVolume = WM_APP + 2;

// Long enough for any one test, short enough that a stray does not outlive the run by much.
constexpr char kStrayLimit[] = "--lifetime 120 ";

}  // namespace

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
}

std::string SimPath(const std::string& exe) {
    return WinePath(std::string(PLAYER_SIM_DIR) + "/" + exe);
}

std::wstring Utf16(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                nullptr, 0);
    std::wstring text(n, L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        text.data(), n);
    return text;
}

SimSession::SimSession(Driver& driver, const char* exe, const char* windowClass)
    : driver_(driver), exe_(exe), windowClass_(windowClass) {
    // ok() alone does not prove that the exports were bound; a null call would end in the debugger.
    if (driver_.ok() && driver_.InitPlayer && driver_.StartPlayer && driver_.isPlayerOpened &&
        driver_.ClosePlayer && driver_.DestroyPlayer && driver_.GetSongTitle)
        ctx_ = driver_.InitPlayer();
}

SimSession::~SimSession() {
    Close();
    if (process_) CloseHandle(process_);
    if (ctx_) driver_.DestroyPlayer(ctx_);
}

HWND SimSession::window() const {
    return FindWindowA(windowClass_.c_str(), nullptr);
}

bool SimSession::Launch(const std::string& options, DWORD timeoutMs) {
    if (!ctx_ || window()) return false;
    // The command line of the launch is the driver's; the options travel in the environment,
    // which the shell hands on to the process it starts. The test's options come last and win.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", (kStrayLimit + options).c_str());
    driver_.StartPlayer(ctx_, SimPath(exe_).c_str());
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);
    if (!WaitUntil([&] { return driver_.isPlayerOpened(ctx_) == 1; }, timeoutMs)) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(window(), &pid);
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    return process_ != nullptr;
}

int SimSession::Diagnostic(UINT message) const {
    HWND w = window();
    DWORD_PTR answer = 0;
    if (!w || !SendMessageTimeoutA(w, message, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return kNoAnswer;
    return static_cast<int>(answer);
}

int SimSession::EjectCount() const {
    return Diagnostic(kDiagEjectCount);
}

int SimSession::NativeVolume() const {
    return Diagnostic(kDiagVolume);
}

std::string SimSession::Title() const {
    char buffer[512];
    if (!ctx_) return {};
    driver_.GetSongTitle(ctx_, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

bool SimSession::WaitExit(DWORD timeoutMs) {
    return !process_ || WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}

bool SimSession::Close() {
    if (!process_) return true;
    if (window()) driver_.ClosePlayer(ctx_);
    // The companion drivers' ClosePlayer leaves the player open.
    if (HWND w = window()) PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitUntil([&] { return !window(); }, 10000) && WaitExit(10000)) return true;
    // Only the process this session launched, by its handle.
    TerminateProcess(process_, 1);
    WaitExit(5000);
    return false;
}

RealWindowTest::RealWindowTest(const SimPlayer& player)
    : player_(player), d(player.driver), sim(d, player.exe, player.windowClass) {}

void RealWindowTest::SetUp() {
    ASSERT_TRUE(d.ok());
    ASSERT_NE(sim.ctx(), nullptr) << "the driver's exports are not bound";
}

SimSession RealWindowTest::NewSession() {
    return SimSession(d, player_.exe, player_.windowClass);
}

void RealWindowTest::ExpectOptionSteps(std::initializer_list<OptionStep> steps) {
    int i = 0;
    for (const OptionStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << i++);
        if (s.option) EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), s.option, s.value), 1);
        int repeat = -7, shuffle = -7;
        EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, &repeat), 1);
        EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_SHUFFLE, &shuffle), 1);
        EXPECT_EQ(repeat, s.repeat);
        EXPECT_EQ(shuffle, s.shuffle);
    }
}
