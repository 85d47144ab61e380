#include "sim_session.h"

namespace {

// Long enough for any one test, short enough that a stray does not outlive the run by much.
constexpr char kStrayLimit[] = "--lifetime 120 ";

// The row of a driver, which must be one: the tests name drivers of the table only.
const DriverInfo& Row(const char* driver) {
    const DriverInfo* info = FindDriver(driver);
    if (!info) {
        ADD_FAILURE() << driver << " is not a driver of the table";
        return kDrivers[0];
    }
    return *info;
}

}  // namespace

SimSession::SimSession(Driver& driver, const DriverInfo& info) : driver_(driver), info_(info) {
    // ok() alone does not prove that the exports were bound; a null call would end in the debugger.
    if (driver_.ok() && driver_.InitPlayer && driver_.StartPlayer && driver_.isPlayerOpened &&
        driver_.ClosePlayer && driver_.DestroyPlayer && driver_.GetSongTitle)
        ctx_ = driver_.InitPlayer();
}

SimSession::~SimSession() {
    Close();
    if (ctx_) driver_.DestroyPlayer(ctx_);
}

HWND SimSession::window() const {
    return FindWindowA(info_.windowClass, nullptr);
}

bool SimSession::Launch(const std::string& options, DWORD timeoutMs) {
    return Started(options, timeoutMs, [&] { driver_.StartPlayer(ctx_, SimPath(info_.simExe).c_str()); });
}

bool SimSession::LaunchW(const std::wstring& path, const std::string& options, DWORD timeoutMs) {
    return driver_.StartPlayerW &&
           Started(options, timeoutMs, [&] { driver_.StartPlayerW(ctx_, path.c_str()); });
}

bool SimSession::Started(const std::string& options, DWORD timeoutMs, const std::function<void()>& start) {
    if (!ctx_ || window()) return false;
    // The command line of the launch is the driver's; the options travel in the environment,
    // which the shell hands on to the process it starts. The test's options come last and win.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", (kStrayLimit + options).c_str());
    start();
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);
    if (!WaitUntil([&] { return driver_.isPlayerOpened(ctx_) == 1; }, timeoutMs)) return false;
    return process_.Adopt(window());
}

int SimSession::EjectCount() const {
    return SimDiagnostic(window(), sim::kDiagEjectCount);
}

int SimSession::NativeVolume() const {
    return SimDiagnostic(window(), sim::kDiagVolume);
}

std::string SimSession::Title() const {
    char buffer[512];
    if (!ctx_) return {};
    driver_.GetSongTitle(ctx_, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

bool SimSession::WaitExit(DWORD timeoutMs) {
    return process_.WaitExit(timeoutMs);
}

bool SimSession::Close() {
    if (!process_.started()) return true;
    if (window()) driver_.ClosePlayer(ctx_);
    // The companion drivers' ClosePlayer leaves the player open.
    bool closed = process_.Close(window()) && WaitUntil([&] { return !window(); }, 10000);
    process_.End();
    return closed;
}

RealWindowTest::RealWindowTest(const char* driver) : info_(Row(driver)), d(info_.name), sim(d, info_) {}

void RealWindowTest::SetUp() {
    ASSERT_TRUE(d.ok());
    ASSERT_NE(sim.ctx(), nullptr) << "the driver's exports are not bound";
}

SimSession RealWindowTest::NewSession() {
    return SimSession(d, info_);
}

void RealWindowTest::ExpectOptionSteps(std::initializer_list<OptionStep> steps) {
    int i = 0;
    for (const OptionStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << i++);
        if (s.option) {
            EXPECT_EQ(d.SetPlayerOptions(sim.ctx(), s.option, s.value), 1);
        }
        int repeat = -7, shuffle = -7;
        EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_REPEAT, &repeat), 1);
        EXPECT_EQ(d.GetPlayerOptions(sim.ctx(), PLAYER_OPTION_SHUFFLE, &shuffle), 1);
        EXPECT_EQ(repeat, s.repeat);
        EXPECT_EQ(shuffle, s.shuffle);
    }
}
