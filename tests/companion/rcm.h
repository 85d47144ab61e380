// The companion remote-control messages as the tests know them, written out independently of the
// drivers' own header so that a wrong number there shows up as a wrong message here.
#pragma once

#include <windows.h>

#include <vector>

#include "recorder.h"

namespace rcm {

constexpr UINT PLAY = 1025;
constexpr UINT STOP = 1026;
constexpr UINT PAUSE = 1027;
constexpr UINT NEXT = 1028;
constexpr UINT PREV = 1029;
constexpr UINT EJECT = 1030;
constexpr UINT SETVOLUME = 1031;
constexpr UINT GETSTATE = 1032;
constexpr UINT GETLENGTH = 1033;
constexpr UINT GETPOSITION = 1034;
constexpr UINT GETVOLUME = 1035;
constexpr UINT GETREPEAT = 1036;
constexpr UINT SETREPEAT = 1037;
constexpr UINT SHUFFLE = 1038;
constexpr UINT UPDATETITLE = 1039;
constexpr UINT SETSHUFFLE = 1040;

// One message sent to the companion window, lParam 0.
inline Sent To(UINT msg, WPARAM wp = 0) {
    return {kPlayerWnd, msg, wp, 0};
}

// One row of a companion's play-state table: the state it reports, what isPaused says, the message
// PlayPause sends (0: none, the state itself is returned) and whether position and length are asked.
struct StateRow {
    int state;
    int paused;
    UINT playPause;
    bool asksTimes;
};

// The companion's raw position and length answers and the seconds the driver makes of them; gated
// drivers ask for the state before each time.
struct TimeAnswers {
    LRESULT position;
    LRESULT length;
    int positionSeconds;
    int lengthSeconds;
    bool gated;
};

// isPaused, PlayPause and the two time exports in one state: their results and their messages.
inline void ExpectStateRow(Driver& d, World& world, PlayerContext* ctx, const StateRow& row,
                           const TimeAnswers& t) {
    world.reply = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        switch (m) {
        case GETSTATE: return row.state;
        case GETPOSITION: return t.position;
        case GETLENGTH: return t.length;
        default: return 77;
        }
    };
    EXPECT_EQ(d.isPaused(ctx), row.paused) << "state " << row.state;
    ExpectMessages(world, {To(GETSTATE)}, "isPaused");

    EXPECT_EQ(d.PlayPause(ctx), row.playPause ? 77 : row.state) << "state " << row.state;
    if (row.playPause) ExpectMessages(world, {To(GETSTATE), To(row.playPause)}, "PlayPause");
    else ExpectMessages(world, {To(GETSTATE)}, "PlayPause leaves the state alone");

    EXPECT_EQ(d.GetPlaybackPos(ctx), row.asksTimes ? t.positionSeconds : 0) << "state " << row.state;
    EXPECT_EQ(d.GetTrackLen(ctx), row.asksTimes ? t.lengthSeconds : 0) << "state " << row.state;
    EXPECT_EQ(world.Count("FindWindowA"), 2) << "one lookup per export";
    std::vector<Sent> times;
    for (UINT query : {GETPOSITION, GETLENGTH}) {
        if (t.gated) times.push_back(To(GETSTATE));
        if (row.asksTimes) times.push_back(To(query));
    }
    ExpectMessages(world, times, row.asksTimes ? "times" : "stopped: no time is asked for");
}

}  // namespace rcm
