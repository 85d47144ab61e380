// The bridge's windows answer every window driver from the snapshot, in each protocol's own codes,
// units, scales and caption: the windows live in this process, fed from a snapshot filled in here
// (fake_view.cpp), and the shipped drivers read and steer them as a host would.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "bridge.h"
#include "driver.h"
#include "fake_view.h"
#include "rows.h"

namespace {

// One second in the 100 ns units that the snapshot's times and FILETIME share.
constexpr INT64 kSecond = 10000000;

// Lets the windows' clock ticks run, which keep the captions fresh.
void Pump(DWORD ms) {
    DWORD until = GetTickCount() + ms;
    MSG msg;
    // The signed difference stays right when GetTickCount wraps: with until at 0x10 and the clock
    // at 0xFFFFFFF0 it gives 32 ms left, where a plain comparison would end the loop at once.
    while (static_cast<int>(until - GetTickCount()) > 0) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
}

INT64 Now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The two halves of a FILETIME make one 64-bit count, in the same units as kSecond.
    return static_cast<INT64>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// A session 42 s into a track of 215 s on a timeline that starts at 1000 s, frozen (rate 0 keeps
// the position where it is, so that the reads are exact).
void Session(tern::Status status, const wchar_t* title, int repeat, int shuffle) {
    tern::Snapshot& s = fake::snapshot;
    s.current = true;
    s.status = status;
    s.controls = 0xFFFFFFFFu;
    // The start is not zero, so that positions have to be taken relative to it: 1042 s less 1000 s
    // is the 42 that the drivers must read. An answer that left out the start would be 1042.
    s.start = 1000 * kSecond;
    s.end = s.start + 215 * kSecond;
    s.position = s.start + 42 * kSecond;
    s.updated = Now();
    s.rate = 0;
    s.rateKnown = true;
    s.repeat = repeat;
    s.shuffle = shuffle;
    fake::title = title;
    fake::app = L"Test.Player";
    fake::Changed();
}

// Leaves the other fields as they were, so the windows have to go by current alone and not by a
// title or status that still looks valid.
void NoSession() {
    fake::snapshot.current = false;
    fake::Changed();
}

std::string Ansi(const std::wstring& text) {
    // The first call measures and the second fills. The length is passed, so no terminator is
    // counted, and characters that the code page lacks become its substitute, which is what the
    // tests expect of a driver's ANSI title.
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// The option as the driver reads it, or -1 where its form reads none.
int ReadOption(Driver& d, PlayerContext* ctx, const DriverInfo& row, int option) {
    int value = 7;
    switch (row.options) {
    case OptionForm::ThroughPointer: EXPECT_EQ(d.GetPlayerOptions(ctx, option, &value), 1); return value;
    // In this form the state is the function's own result and value is not looked at. There is no
    // such read for shuffle, hence -1.
    case OptionForm::RepeatAsResult:
        return option == PLAYER_OPTION_REPEAT ? d.GetPlayerOptions(ctx, option, &value) : -1;
    case OptionForm::None: return -1;
    }
    return -1;
}

class BridgeAnswers : public ::testing::TestWithParam<DriverInfo> {
  protected:
    void SetUp() override {
        ASSERT_EQ(FindWindowA(GetParam().windowClass, nullptr), nullptr) << "a stray window of the class";
        ASSERT_TRUE(d.ok());
        // The context is made before the bridge has any window, so each driver must also find a
        // window that appears after InitPlayer.
        ctx = d.InitPlayer();
        ASSERT_NE(ctx, nullptr);
        fake::queued.clear();
        // Filled in before Start, so that the window is already there when the test body begins,
        // without a Pump.
        Session(tern::Status::Playing, L"Nadia Vell - Harbour Lights", 2, 1);
        ASSERT_TRUE(bridge.Start(GetModuleHandleW(nullptr), false));
    }
    void TearDown() override {
        if (ctx) d.DestroyPlayer(ctx);
        bridge.End();
        // The control window's end posts the quit message that a program's loop would end on.
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    const DriverInfo& row() const { return GetParam(); }
    // The command the last call queued, or -1 for none.
    int Last() const { return fake::queued.empty() ? -1 : static_cast<int>(fake::queued.back().command); }

    Driver d{GetParam().name};
    PlayerContext* ctx = nullptr;
    // Serves only the row under test, so one run puts up the window of a single driver.
    bridge::Bridge bridge{fake::View(), {FindDriver(GetParam().name)}};
};

TEST_P(BridgeAnswers, ReadsTheSession) {
    EXPECT_EQ(d.isPlayerOpened(ctx), 1);
    for (const wchar_t* title : {L"Nadia Vell - Harbour Lights", L"Ирина Волкова - Северный ветер 🎵 星"}) {
        Session(tern::Status::Playing, title, 2, 1);
        // The windows belong to this thread, so their clock ticks run only while it pumps
        // messages. Without this the drivers that read the caption would still see the old title.
        Pump(300);
        wchar_t w[256] = L"x";
        char a[256] = "x";
        d.GetSongTitleW(ctx, w, 256);
        d.GetSongTitle(ctx, a, sizeof a);
        EXPECT_EQ(std::wstring(w), title);
        // The second title holds Cyrillic, an emoji and a Chinese character, so the wide read must
        // keep them all, while the ANSI read must lose exactly what the code page loses.
        EXPECT_EQ(std::string(a), Ansi(title));
    }
    EXPECT_EQ(d.GetPlaybackPos(ctx), 42);
    EXPECT_EQ(d.GetTrackLen(ctx), 215);
    EXPECT_EQ(d.isPaused(ctx), 0);
    // The session's repeat is 2 here, the whole list, and the drivers know only on and off, so it
    // must read as 1.
    EXPECT_EQ(ReadOption(d, ctx, row(), PLAYER_OPTION_REPEAT), row().options == OptionForm::None ? -1 : 1);
    if (row().options == OptionForm::ThroughPointer) {
        EXPECT_EQ(ReadOption(d, ctx, row(), PLAYER_OPTION_SHUFFLE), 1);
    }

    Session(tern::Status::Paused, L"Nadia Vell - Harbour Lights", 0, 0);
    // No Pump after the change: status, position and options are answered from the snapshot when
    // asked. Only the caption waits for a tick.
    EXPECT_EQ(d.isPaused(ctx), 1);
    EXPECT_EQ(d.GetPlaybackPos(ctx), 42);
    EXPECT_EQ(ReadOption(d, ctx, row(), PLAYER_OPTION_REPEAT), row().options == OptionForm::None ? -1 : 0);
    if (row().options == OptionForm::ThroughPointer) {
        EXPECT_EQ(ReadOption(d, ctx, row(), PLAYER_OPTION_SHUFFLE), 0);
    }
}

TEST_P(BridgeAnswers, WinampsCaptionIsTheTitleAlone) {
    if (row().protocol != Protocol::WinampWindow) GTEST_SKIP() << "Winamp's window only";
    Session(tern::Status::Playing, L"Orrin Dale - Paper Satellites", 0, 0);
    Pump(300);
    wchar_t caption[256];
    // Reads the raw caption, because the driver's own title comes back without the suffix and
    // could not show it.
    GetWindowTextW(FindWindowA(row().windowClass, nullptr), caption, 256);
    EXPECT_STREQ(caption, L"Orrin Dale - Paper Satellites - Winamp");
}

TEST_P(BridgeAnswers, FullVolumeAndASetIgnored) {
    if (!row().volumeUnreadable) {
        EXPECT_EQ(d.GetVolume(ctx), 255);
    }
    // A set must change nothing: the volume still reads 255 after a set to 10, and no command goes
    // to the session.
    d.SetVolume(ctx, 10);
    if (!row().volumeUnreadable) {
        EXPECT_EQ(d.GetVolume(ctx), 255);
    }
    EXPECT_TRUE(fake::queued.empty());
}

TEST_P(BridgeAnswers, CommandsAreQueued) {
    using C = tern::Command;
    d.PlayPause(ctx);
    // Either command is right: it depends on whether the driver's protocol has a pause of its own
    // or a toggle.
    EXPECT_TRUE(Last() == int(C::Pause) || Last() == int(C::PlayPause)) << Last();
    // The fake view only records commands, so the session does not pause by itself and its new
    // state is filled in by hand.
    Session(tern::Status::Paused, L"t", 0, 0);
    d.PlayPause(ctx);
    EXPECT_TRUE(Last() == int(C::Play) || Last() == int(C::PlayPause)) << Last();
    d.Stop(ctx);
    EXPECT_EQ(Last(), int(C::Stop));
    d.NextTrack(ctx);
    EXPECT_EQ(Last(), int(C::Next));
    d.PrevTrack(ctx);
    EXPECT_EQ(Last(), int(C::Previous));
    if (row().options != OptionForm::None) {
        // Repeat and shuffle are both off in the session set above, so a driver that toggles also
        // has a change to send here.
        d.SetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, 1);
        ASSERT_EQ(Last(), int(C::Repeat));
        EXPECT_EQ(fake::queued.back().value, 2) << "on is the whole list's repeat";
        d.SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1);
        ASSERT_EQ(Last(), int(C::Shuffle));
        EXPECT_EQ(fake::queued.back().value, 1);
    }
    // Eject and close mean nothing to a session: answered, nothing queued, the window stays.
    size_t before = fake::queued.size();
    d.Eject(ctx);
    d.ClosePlayer(ctx);
    // Lets a close that was posted rather than sent reach the window before the checks.
    Pump(100);
    EXPECT_EQ(fake::queued.size(), before);
    EXPECT_EQ(d.isPlayerOpened(ctx), 1);
}

TEST_P(BridgeAnswers, WindowsLiveExactlyWhileThereIsASession) {
    NoSession();
    // Called directly, so that the windows are fitted to the snapshot now instead of after some
    // tick.
    bridge.Reconcile();
    EXPECT_EQ(d.isPlayerOpened(ctx), 0);
    EXPECT_EQ(FindWindowA(row().windowClass, nullptr), nullptr);
    Session(tern::Status::Playing, L"Mira Kestane - Northbound", 0, 0);
    bridge.Reconcile();
    // The same context as before: a driver must find the new window although the one it knew is
    // gone.
    EXPECT_EQ(d.isPlayerOpened(ctx), 1);
    EXPECT_EQ(d.GetPlaybackPos(ctx), 42);
}

INSTANTIATE_TEST_SUITE_P(Rows, BridgeAnswers, ::testing::ValuesIn(WindowRows()), RowName);

// Has a bridge of its own that serves kestrel alone, so the status must list grebe among the
// drivers not asked for.
TEST(BridgeStatus, SaysWhatItServesAndTheSession) {
    Session(tern::Status::Playing, L"Nadia Vell - Harbour Lights", 0, 0);
    bridge::Bridge b(fake::View(), {&DriverRow("kestrel")});
    ASSERT_TRUE(b.Start(GetModuleHandleW(nullptr), false));
    std::string status = b.Status();
    EXPECT_NE(status.find("session: playing \"Nadia Vell - Harbour Lights\" from Test.Player"),
              std::string::npos)
        << status;
    EXPECT_NE(status.find("serves kestrel (Winamp v1.x)"), std::string::npos) << status;
    EXPECT_NE(status.find("not asked for (--as): grebe"), std::string::npos) << status;
    NoSession();
    b.Reconcile();
    EXPECT_NE(b.Status().find("not serving kestrel (Winamp v1.x): no current session"), std::string::npos)
        << b.Status();
    b.End();
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

}  // namespace
