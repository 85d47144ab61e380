// What the companion drivers that hand the repeat value back as the result have in common: the plain
// commands, the title read after RCM_UPDATETITLE, the posted eject, the option form, and their
// answers without the window or after it closed behind the lookup.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "driver_table.h"
#include "rcm.h"
#include "recorder.h"

namespace {

// What differs between these companions; the rest (the window class among it) is the driver's row.
struct Companion {
    const char* name;
    const char* windowClass;
    int playing;  // the companion's state number for "playing"
};

const Companion kValueAsResult[] = {
    {"grebe", DriverRow("grebe").windowClass, 2},
    {"sorbet", DriverRow("sorbet").windowClass, 1},
    {"rzx", DriverRow("rzx").windowClass, 2},
};

class ValueAsResult : public ::testing::TestWithParam<Companion> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(rec.driver().ok()) << "cannot load " << GetParam().name;
        rec.world.windowClass = GetParam().windowClass;
        ctx = d().InitPlayer();
        rec.world.Clear();
    }
    void TearDown() override { d().DestroyPlayer(ctx); }
    Driver& d() { return rec.driver(); }
    World& world() { return rec.world; }
    Recorder rec{GetParam().name};
    PlayerContext* ctx = nullptr;
};

// Each command is one send to one lookup, and its answer comes back unchanged. The value given to
// SetPlayerOptions never reaches the companion.
TEST_P(ValueAsResult, CommandsReturnTheAnswerOfTheirOneSend) {
    struct {
        const char* what;
        std::function<int()> call;
        UINT msg;
    } rows[] = {
        {"Stop", [&] { return d().Stop(ctx); }, rcm::STOP},
        {"NextTrack", [&] { return d().NextTrack(ctx); }, rcm::NEXT},
        {"PrevTrack", [&] { return d().PrevTrack(ctx); }, rcm::PREV},
        {"repeat on", [&] { return d().SetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, 1); }, rcm::SETREPEAT},
        {"repeat off", [&] { return d().SetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, 0); }, rcm::SETREPEAT},
        {"shuffle on", [&] { return d().SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1); }, rcm::SHUFFLE},
        {"shuffle -5", [&] { return d().SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, -5); }, rcm::SHUFFLE},
    };
    world().reply = [](UINT m, WPARAM, LPARAM) -> LRESULT { return -static_cast<LRESULT>(m); };
    for (auto& row : rows) {
        EXPECT_EQ(row.call(), -static_cast<int>(row.msg)) << row.what;
        EXPECT_EQ(world().Count("FindWindowA"), 1) << row.what;
        ExpectMessages(world(), {rcm::To(row.msg)}, row.what);
    }
    EXPECT_EQ(d().SetPlayerOptions(ctx, 3, 1), 0);
    EXPECT_TRUE(world().log.empty()) << "option 3 looks nothing up";
}

TEST_P(ValueAsResult, RepeatValueIsTheResultAndThePointerIsNotTouched) {
    for (LRESULT answer : {0, 1, 5, -3, INT_MIN}) {
        world().Answer(rcm::GETREPEAT, answer);
        int value = 12345;
        EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, &value), answer);
        EXPECT_EQ(value, 12345);
        ExpectMessages(world(), {rcm::To(rcm::GETREPEAT)}, "repeat");
    }
    EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, nullptr), INT_MIN) << "no pointer is needed";
    world().Clear();
    // Shuffle cannot be read: no lookup, no message, whether or not the player runs.
    world().Answer(rcm::SHUFFLE, 1);
    for (bool present : {true, false}) {
        world().present = present;
        int value = 12345;
        EXPECT_EQ(d().GetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, &value), 0);
        EXPECT_EQ(value, 12345);
        EXPECT_TRUE(world().log.empty()) << "present " << present;
    }
}

// The companion sets its window text while it handles RCM_UPDATETITLE, so the text must be read
// after that send, from the same window, with the host's capacity.
TEST_P(ValueAsResult, TitleIsReadAfterTheUpdate) {
    world().caption = "an old title";
    world().reply = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == rcm::UPDATETITLE) world().caption = "Artist - Song";
        return 0;
    };
    char buf[64];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(d().GetSongTitle(ctx, buf, 40), 13);
    EXPECT_STREQ(buf, "Artist - Song");
    std::vector<std::string> order = {"FindWindowA", "SendMessageA", "GetWindowTextA"};
    EXPECT_EQ(world().Calls(), order);
    ASSERT_EQ(world().log.size(), 3u);
    EXPECT_EQ(world().log[2].hwnd, kPlayerWnd);
    EXPECT_EQ(world().log[2].arg[2], 40u);
    ExpectMessages(world(), {rcm::To(rcm::UPDATETITLE)}, "GetSongTitle");

    // The W form: the same update, sent as before, then the caption in Unicode, capacity in units.
    world().captionW = L"an old title";
    world().reply = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == rcm::UPDATETITLE) world().captionW = L"\u0158\u00edjen - \u6771\u4eac";
        return 0;
    };
    wchar_t wide[64];
    EXPECT_EQ(d().GetSongTitleW(ctx, wide, 40), 10);
    EXPECT_EQ(std::wstring(wide), L"\u0158\u00edjen - \u6771\u4eac");
    order = {"FindWindowA", "SendMessageA", "GetWindowTextW"};
    EXPECT_EQ(world().Calls(), order);
    ASSERT_EQ(world().log.size(), 3u);
    EXPECT_EQ(world().log[2].hwnd, kPlayerWnd);
    EXPECT_EQ(world().log[2].arg[2], 40u);
    ExpectMessages(world(), {rcm::To(rcm::UPDATETITLE)}, "GetSongTitleW");
}

TEST_P(ValueAsResult, EjectIsPostedToAFreshLookup) {
    EXPECT_NE(d().Eject(ctx), 0);
    EXPECT_EQ(world().Count("FindWindowA"), 2);
    EXPECT_EQ(world().Count("SetForegroundWindow"), 1);
    std::vector<std::string> calls = world().Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "FindWindowA");
    EXPECT_EQ(calls.back(), "PostMessageA");
    ExpectMessages(world(), {{kPlayerWnd, rcm::EJECT, 0, 0, true}}, "Eject");

    // Gone after the activation: the second lookup finds nothing and nothing is posted.
    world().lookupsLeft = 1;
    EXPECT_EQ(d().Eject(ctx), 0);
    EXPECT_EQ(world().Count("SetForegroundWindow"), 1);
    ExpectMessages(world(), {}, "Eject after the window closed");
}

TEST_P(ValueAsResult, WithoutTheWindowEverythingAnswersZeroAndSendsNothing) {
    world().present = false;
    world().reply = [](UINT, WPARAM, LPARAM) -> LRESULT { return 9; };
    struct {
        const char* what;
        std::function<int()> call;
    } rows[] = {
        {"isPlayerOpened", [&] { return d().isPlayerOpened(ctx); }},
        {"PlayPause", [&] { return d().PlayPause(ctx); }},
        {"Stop", [&] { return d().Stop(ctx); }},
        {"NextTrack", [&] { return d().NextTrack(ctx); }},
        {"PrevTrack", [&] { return d().PrevTrack(ctx); }},
        {"Eject", [&] { return d().Eject(ctx); }},
        {"GetPlaybackPos", [&] { return d().GetPlaybackPos(ctx); }},
        {"GetTrackLen", [&] { return d().GetTrackLen(ctx); }},
        {"GetVolume", [&] { return d().GetVolume(ctx); }},
        {"SetVolume", [&] { return d().SetVolume(ctx, 128); }},
        {"isPaused", [&] { return d().isPaused(ctx); }},
        {"GetPlayerOptions", [&] { return d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, nullptr); }},
        {"SetPlayerOptions repeat", [&] { return d().SetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, 1); }},
        {"SetPlayerOptions shuffle", [&] { return d().SetPlayerOptions(ctx, PLAYER_OPTION_SHUFFLE, 1); }},
    };
    for (auto& row : rows) {
        EXPECT_EQ(row.call(), 0) << row.what;
        ExpectMessages(world(), {}, row.what);
    }
}

TEST_P(ValueAsResult, ClosePlayerLeavesTheRunningPlayerAlone) {
    d().ClosePlayer(ctx);
    EXPECT_TRUE(world().log.empty()) << "no lookup, no message";
    EXPECT_EQ(d().isPlayerOpened(ctx), 1);
}

// A send to a window that closed after the lookup answers 0, and 0 is read as the companion's
// answer: not playing, so PlayPause sends RCM_PLAY to the dead handle.
TEST_P(ValueAsResult, WindowClosingAfterTheLookup) {
    const int playing = GetParam().playing;
    world().reply = [=](UINT m, WPARAM, LPARAM) -> LRESULT { return m == rcm::GETSTATE ? playing : 42; };
    struct {
        const char* what;
        std::function<int()> call;
        int result;
    } rows[] = {
        {"isPaused", [&] { return d().isPaused(ctx); }, 1},
        {"PlayPause", [&] { return d().PlayPause(ctx); }, 0},
        {"GetPlaybackPos", [&] { return d().GetPlaybackPos(ctx); }, 0},
        {"GetTrackLen", [&] { return d().GetTrackLen(ctx); }, 0},
        {"GetPlayerOptions", [&] { return d().GetPlayerOptions(ctx, PLAYER_OPTION_REPEAT, nullptr); }, 0},
        {"Stop", [&] { return d().Stop(ctx); }, 0},
    };
    for (auto& row : rows) {
        world().present = true;
        world().lookupsLeft = 1;
        EXPECT_EQ(row.call(), row.result) << row.what;
        EXPECT_EQ(world().Count("FindWindowA"), 1) << row.what << ": nothing is retried";
        if (std::string(row.what) == "PlayPause")
            ExpectMessages(world(), {rcm::To(rcm::GETSTATE), rcm::To(rcm::PLAY)}, row.what);
        world().Clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Companions, ValueAsResult, ::testing::ValuesIn(kValueAsResult),
                         [](const ::testing::TestParamInfo<Companion>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
