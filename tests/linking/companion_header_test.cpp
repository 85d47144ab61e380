// include/player_companion.h, the plug-in authors' header, against both sides it describes: its
// message numbers against the drivers' own message set (at compile time), its window classes against
// the driver table, and its state codes, time units and volume scales against what each shipped
// companion driver reads and sends (recorded calls) and what each simulated companion answers (a real
// window of simplayer's).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>

#include "companion.h"
#include "driver_table.h"
#include "player_companion.h"
#include "recorder.h"
#include "sim_session.h"

namespace {

// The header's numbers beside the drivers' own, each message once.
constexpr struct {
    // The unqualified names in the rows are the header's, the companion:: ones the drivers', so a
    // row holds one message as each side numbers it.
    UINT header, driver;
} kMessages[] = {
    {RCM_PLAY, companion::RCM_PLAY},
    {RCM_STOP, companion::RCM_STOP},
    {RCM_PAUSE, companion::RCM_PAUSE},
    {RCM_NEXT, companion::RCM_NEXT},
    {RCM_PREV, companion::RCM_PREV},
    {RCM_EJECT, companion::RCM_EJECT},
    {RCM_SETVOLUME, companion::RCM_SETVOLUME},
    {RCM_GETSTATE, companion::RCM_GETSTATE},
    {RCM_GETLENGTH, companion::RCM_GETLENGTH},
    {RCM_GETPOSITION, companion::RCM_GETPOSITION},
    {RCM_GETVOLUME, companion::RCM_GETVOLUME},
    {RCM_GETREPEAT, companion::RCM_GETREPEAT},
    {RCM_SETREPEAT, companion::RCM_SETREPEAT},
    {RCM_SHUFFLE, companion::RCM_SHUFFLE},
    {RCM_UPDATETITLE, companion::RCM_UPDATETITLE},
    {RCM_SETSHUFFLE, companion::RCM_SETSHUFFLE},
};
// Evaluated by the static_assert below, so a number that differs stops the build instead of
// failing a test.
constexpr bool SameMessages() {
    for (const auto& m : kMessages)
        if (m.header != m.driver) return false;
    // Dropping a row breaks the build too; a message added to the table needs this count raised
    // with it.
    return std::size(kMessages) == 16;
}
static_assert(SameMessages());
// Equal pairs would still pass if both sides moved together, so the first and last numbers are
// pinned to WM_USER itself: 1 to 16, as many as the table has rows.
static_assert(RCM_PLAY == WM_USER + 1 && RCM_SETSHUFFLE == WM_USER + 16);

// What the header states about one companion. The driver name picks both the DLL to load and the
// row of the driver table.
struct Companion {
    const char* driver;
    const char* windowClass;
    const wchar_t* windowClassW;
    int stopped, paused, playing;
    // Milliseconds in one unit of the position and length answers: at 1000 a position of 42 s is
    // answered as 42, at 1 as 42000.
    int msPerUnit;
    // The two ends of the companion's own volume scale, which the driver maps to 0 and 255.
    int silent, full;
};

// Every number and class comes from the header's constants, so a change there is checked against
// the driver and the simulator without an edit here.
constexpr Companion kCompanions[] = {
    {"grebe", RCM_GREBE_CLASS, RCM_GREBE_CLASS_W, RCM_GREBE_STATE_STOPPED, RCM_GREBE_STATE_PAUSED,
     RCM_GREBE_STATE_PLAYING, RCM_GREBE_MS_PER_UNIT, RCM_GREBE_VOLUME_SILENT, RCM_GREBE_VOLUME_FULL},
    {"sorbet", RCM_SORBET_CLASS, RCM_SORBET_CLASS_W, RCM_SORBET_STATE_STOPPED, RCM_SORBET_STATE_PAUSED,
     RCM_SORBET_STATE_PLAYING, RCM_SORBET_MS_PER_UNIT, RCM_SORBET_VOLUME_SILENT, RCM_SORBET_VOLUME_FULL},
    {"gxp", RCM_GXP_CLASS, RCM_GXP_CLASS_W, RCM_GXP_STATE_STOPPED, RCM_GXP_STATE_PAUSED,
     RCM_GXP_STATE_PLAYING, RCM_GXP_MS_PER_UNIT, RCM_GXP_VOLUME_SILENT, RCM_GXP_VOLUME_FULL},
    {"rzx", RCM_RZX_CLASS, RCM_RZX_CLASS_W, RCM_RZX_STATE_STOPPED, RCM_RZX_STATE_PAUSED,
     RCM_RZX_STATE_PLAYING, RCM_RZX_MS_PER_UNIT, RCM_RZX_VOLUME_SILENT, RCM_RZX_VOLUME_FULL},
};

// Holds no state: each test loads its own driver and builds its own context.
class CompanionHeader : public ::testing::TestWithParam<Companion> {};

// The driver table's row of a companion's driver.
const DriverInfo& Row(const Companion& c) {
    for (const DriverInfo& d : kDrivers)
        if (std::string(d.name) == c.driver) return d;
    // Not a fatal assertion, because those need a function returning void; the test is marked
    // failed and goes on with the first row, which keeps the returned reference valid.
    ADD_FAILURE() << c.driver << " is not in the driver table";
    return kDrivers[0];
}

// The last command message the driver sent, or 0.
UINT LastCommand(const World& world) {
    // Read from the newest call back, since the log keeps growing over the states tried; queries
    // such as RCM_GETSTATE are passed over.
    for (auto call = world.log.rbegin(); call != world.log.rend(); ++call)
        if (call->msg == RCM_PLAY || call->msg == RCM_PAUSE) return call->msg;
    return 0;
}

// The wParam of the last RCM_SETVOLUME, as the plug-in reads it.
int LastVolumeSent(const World& world) {
    // The cast to int brings a negative volume back from the unsigned wParam.
    for (auto call = world.log.rbegin(); call != world.log.rend(); ++call)
        if (call->msg == RCM_SETVOLUME) return static_cast<int>(call->wp);
    return -12345;
}

TEST_P(CompanionHeader, IsWhatTheDriverReadsAndSends) {
    const Companion& c = GetParam();
    EXPECT_STREQ(c.windowClass, Row(c).windowClass);
    Recorder rec(c.driver);
    Driver& d = rec.driver();
    ASSERT_TRUE(d.ok());
    rec.world.windowClass = c.windowClass;
    PlayerContext* ctx = d.InitPlayer();
    // The reply below captures this by reference, so assigning it changes what the next
    // RCM_GETSTATE is told.
    int state = c.playing;
    rec.world.reply = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        switch (msg) {
        case RCM_GETSTATE: return state;
        case RCM_GETPOSITION: return 42000 / c.msPerUnit;
        case RCM_GETLENGTH: return 215000 / c.msPerUnit;
        default: return 0;
        }
    };
    // Stopped counts as paused: isPaused gives 1 and PlayPause sends RCM_PLAY, exactly as for the
    // paused code. Only the playing code leads to RCM_PAUSE.
    struct {
        int state;
        int paused;
        UINT playPause;
    } states[] = {{c.playing, 0, RCM_PAUSE}, {c.paused, 1, RCM_PLAY}, {c.stopped, 1, RCM_PLAY}};
    for (const auto& row : states) {
        state = row.state;
        EXPECT_EQ(d.isPaused(ctx), row.paused) << c.driver << ", state " << row.state;
        d.PlayPause(ctx);
        EXPECT_EQ(LastCommand(rec.world), row.playPause) << c.driver << ", state " << row.state;
    }
    // The loop ended on the stopped code; the times are read as from a playing companion.
    state = c.playing;
    // 42000 ms went out in the companion's unit and must come back in whole seconds, whatever that
    // unit is.
    EXPECT_EQ(d.GetPlaybackPos(ctx), 42) << c.driver;
    EXPECT_EQ(d.GetTrackLen(ctx), 215) << c.driver;

    for (int volume : {c.silent, c.full}) {
        rec.world.Answer(RCM_GETVOLUME, volume);
        EXPECT_EQ(d.GetVolume(ctx), volume == c.full ? 255 : 0) << c.driver << ", volume " << volume;
    }
    // The same scale in the other direction: 255 and 0 must leave the driver as the companion's
    // full and silent.
    d.SetVolume(ctx, 255);
    EXPECT_EQ(LastVolumeSent(rec.world), c.full) << c.driver;
    d.SetVolume(ctx, 0);
    EXPECT_EQ(LastVolumeSent(rec.world), c.silent) << c.driver;
    d.DestroyPlayer(ctx);
}

// The class in UTF-16 is the narrow one, and a companion that registers its window with it, as the
// header's comment asks, is the player the driver finds.
TEST_P(CompanionHeader, WideClassIsTheOneTheDriverFinds) {
    const Companion& c = GetParam();
    EXPECT_EQ(std::wstring(c.windowClassW),
              std::wstring(c.windowClass, c.windowClass + strlen(c.windowClass)));
    WNDCLASSW wc{};
    // The default procedure is enough, since finding the player needs the window and no answer to
    // an RCM message.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = c.windowClassW;
    ASSERT_NE(RegisterClassW(&wc), 0) << c.driver;
    Driver d(c.driver);
    ASSERT_TRUE(d.ok());
    PlayerContext* ctx = d.InitPlayer();
    // A registered class without a window is not yet a running player.
    EXPECT_EQ(d.isPlayerOpened(ctx), 0) << c.driver;
    HWND window = CreateWindowExW(0, c.windowClassW, L"\u661f", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr) << c.driver;
    EXPECT_TRUE(IsWindowUnicode(window)) << c.driver;
    EXPECT_EQ(d.isPlayerOpened(ctx), 1) << c.driver;
    DestroyWindow(window);
    // The same context must notice that the window has gone, not repeat its earlier answer.
    EXPECT_EQ(d.isPlayerOpened(ctx), 0) << c.driver;
    d.DestroyPlayer(ctx);
    // Windows refuses this while a window of the class exists, so it follows DestroyWindow.
    UnregisterClassW(c.windowClassW, wc.hInstance);
}

TEST_P(CompanionHeader, IsWhatTheSimulatedCompanionAnswers) {
    const Companion& c = GetParam();
    Driver d(c.driver);
    ASSERT_TRUE(d.ok());
    SimSession sim(d, Row(c));
    // Frozen, so that the position is still 42 s when it is asked for.
    ASSERT_TRUE(sim.Launch("--frozen --position 42 --volume 255 --state playing"));
    HWND window = FindWindowA(c.windowClass, nullptr);
    ASSERT_NE(window, nullptr) << c.driver;
    // SendMessageW returns only after the window has handled the message, so a state query right
    // after a command sees its effect.
    auto send = [&](UINT msg, WPARAM wp = 0) { return static_cast<int>(SendMessageW(window, msg, wp, 0)); };
    EXPECT_EQ(send(RCM_GETSTATE), c.playing) << c.driver;
    EXPECT_EQ(send(RCM_GETPOSITION), 42000 / c.msPerUnit) << c.driver;
    EXPECT_EQ(send(RCM_GETVOLUME), c.full) << c.driver;
    send(RCM_PAUSE);
    EXPECT_EQ(send(RCM_GETSTATE), c.paused) << c.driver;
    send(RCM_STOP);
    EXPECT_EQ(send(RCM_GETSTATE), c.stopped) << c.driver;
    // Sent raw on the companion's scale and read back through the driver, so the two must agree on
    // which end is silent.
    send(RCM_SETVOLUME, static_cast<WPARAM>(c.silent));
    EXPECT_EQ(d.GetVolume(sim.ctx()), 0) << c.driver;
}

// gxp's companion answers the player's own numbering: only 0, 1, 2 and 10 count as not playing.
TEST(CompanionHeaderGxp, EveryStateCodeCountsAsTheHeaderSays) {
    Recorder rec("gxp");
    ASSERT_TRUE(rec.driver().ok());
    rec.world.windowClass = RCM_GXP_CLASS;
    // Paused here means not playing, so undefined and ready give 1, while scanning, buffering and
    // even media ended give 0.
    const struct {
        int state;
        int paused;
    } rows[] = {
        {RCM_GXP_STATE_UNDEFINED, 1},     {RCM_GXP_STATE_STOPPED, 1},      {RCM_GXP_STATE_PAUSED, 1},
        {RCM_GXP_STATE_PLAYING, 0},       {RCM_GXP_STATE_SCAN_FORWARD, 0}, {RCM_GXP_STATE_SCAN_REVERSE, 0},
        {RCM_GXP_STATE_BUFFERING, 0},     {RCM_GXP_STATE_WAITING, 0},      {RCM_GXP_STATE_MEDIA_ENDED, 0},
        {RCM_GXP_STATE_TRANSITIONING, 0}, {RCM_GXP_STATE_READY, 1},        {RCM_GXP_STATE_RECONNECTING, 0}};
    for (const auto& row : rows) {
        rec.world.Answer(RCM_GETSTATE, row.state);
        EXPECT_EQ(rec.driver().isPaused(nullptr), row.paused) << "state " << row.state;
    }
}

// rzx's fourth code, 3, is not playing either.
TEST(CompanionHeaderRzx, StateThreeIsNotPlaying) {
    Recorder rec("rzx");
    ASSERT_TRUE(rec.driver().ok());
    rec.world.windowClass = RCM_RZX_CLASS;
    rec.world.Answer(RCM_GETSTATE, RCM_RZX_STATE_NOT_PLAYING);
    EXPECT_EQ(rec.driver().isPaused(nullptr), 1);
    // PlayPause must follow the same reading of the code as isPaused and start playback.
    rec.driver().PlayPause(nullptr);
    EXPECT_EQ(LastCommand(rec.world), static_cast<UINT>(RCM_PLAY));
}

INSTANTIATE_TEST_SUITE_P(EveryCompanion, CompanionHeader, ::testing::ValuesIn(kCompanions),
                         [](const ::testing::TestParamInfo<Companion>& info) {
                             // The driver's name becomes the test name's suffix, so it must be
                             // unique among the rows and hold only letters, digits or underscores.
                             return std::string(info.param.driver);
                         });

}  // namespace
