#include "cases.h"

#include "companion.h"

namespace bench {

const Export kIsPaused{"isPaused", [](Call& c) { return c.api.isPaused(c.ctx); }};

namespace {

// The companions' remote-control messages, as the drivers send them.
using companion::RCM_PLAY;
using companion::RCM_STOP;
using companion::RCM_PAUSE;
using companion::RCM_NEXT;
using companion::RCM_PREV;
using companion::RCM_EJECT;
using companion::RCM_SETVOLUME;
using companion::RCM_GETSTATE;
using companion::RCM_GETLENGTH;
using companion::RCM_GETPOSITION;
using companion::RCM_GETVOLUME;
using companion::RCM_GETREPEAT;
using companion::RCM_SETREPEAT;
using companion::RCM_UPDATETITLE;

// Winamp 2.x: WM_COMMAND ids, and WM_USER query ids (lParam).
constexpr WPARAM kWinampOpenFiles = 40029;
constexpr WPARAM kWinampPrev = 40044;
constexpr WPARAM kWinampPlay = 40045;
constexpr WPARAM kWinampPause = 40046;
constexpr WPARAM kWinampStop = 40047;
constexpr WPARAM kWinampNext = 40048;
constexpr LPARAM kWinampState = 104;
constexpr LPARAM kWinampTime = 105;
constexpr LPARAM kWinampSetVolume = 122;
constexpr LPARAM kWinampGetRepeat = 251;
constexpr LPARAM kWinampSetRepeat = 253;
constexpr int kWinampCaption = 2048;  // the driver's caption buffer

// Nerine player: one command message, the code in wParam.
constexpr UINT NERINE_COMMAND = WM_USER + 3;
constexpr WPARAM NERINE_GETSTATE = 1;
constexpr WPARAM NERINE_PREV = 10;
constexpr WPARAM NERINE_STOP = 11;
constexpr WPARAM NERINE_PLAY = 12;
constexpr WPARAM NERINE_PAUSE = 13;
constexpr WPARAM NERINE_NEXT = 14;
constexpr WPARAM NERINE_GETPOSITION = 19;
constexpr WPARAM NERINE_SETVOLUME = 20;
constexpr WPARAM NERINE_GETVOLUME = 21;
constexpr WPARAM NERINE_GETTITLEWINDOW = 25;
constexpr WPARAM NERINE_GETREMAINING = 33;

// kVolume on each player's own scale: what SetVolume sends.
constexpr int kFoobarVolume = -2156;  // (255 - 200) * -10000/255, truncated
constexpr int kPercentVolume = 78;    // 200 * 100 / 255
constexpr int kNerineVolume = 51400;  // 200 * 65535 / 255

// One export called through the driver, as a host calls it.
constexpr Export kIsPlayerOpened{"isPlayerOpened", [](Call& c) { return c.api.isPlayerOpened(c.ctx); }};
constexpr Export kGetPlaybackPos{"GetPlaybackPos", [](Call& c) { return c.api.GetPlaybackPos(c.ctx); }};
constexpr Export kGetTrackLen{"GetTrackLen", [](Call& c) { return c.api.GetTrackLen(c.ctx); }};
constexpr Export kGetSongTitle{"GetSongTitle",
                               [](Call& c) { return c.api.GetSongTitle(c.ctx, c.title, kTitleCapacity); }};
constexpr Export kGetSongTitleW{
    "GetSongTitleW", [](Call& c) { return c.api.GetSongTitleW(c.ctx, c.titleW, kTitleCapacity); }, true};
constexpr Export kGetVolume{"GetVolume", [](Call& c) { return c.api.GetVolume(c.ctx); }};
constexpr Export kGetRepeat{"GetPlayerOptions(repeat)", [](Call& c) {
                                int value = 0;
                                return c.api.GetPlayerOptions(c.ctx, 1, &value) + value;
                            }};
constexpr Export kSetVolume{"SetVolume", [](Call& c) { return c.api.SetVolume(c.ctx, kVolume); }};
constexpr Export kSetRepeat{"SetPlayerOptions(repeat)",
                            [](Call& c) { return c.api.SetPlayerOptions(c.ctx, 1, 0); }};
constexpr Export kEject{"Eject", [](Call& c) { return c.api.Eject(c.ctx); }};
constexpr Export kNextTrack{"NextTrack", [](Call& c) { return c.api.NextTrack(c.ctx); }};
constexpr Export kPrevTrack{"PrevTrack", [](Call& c) { return c.api.PrevTrack(c.ctx); }};
constexpr Export kPlayPause{"PlayPause", [](Call& c) { return c.api.PlayPause(c.ctx); }};
constexpr Export kStop{"Stop", [](Call& c) { return c.api.Stop(c.ctx); }};

// The bare window calls.
HWND Find(const Call& c) {
    return FindWindowA(c.windowClass, nullptr);
}

int Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return static_cast<int>(SendMessageA(window, message, wParam, lParam));
}

// The foreground switch that every Eject makes, with its own lookup.
int ToFront(const Call& c) {
    HWND target = Find(c);
    if (!target) return 0;
    HWND foreground = GetForegroundWindow();
    DWORD self = GetCurrentThreadId();
    DWORD other = GetWindowThreadProcessId(foreground, nullptr);
    AttachThreadInput(self, other, TRUE);
    SetForegroundWindow(target);
    return AttachThreadInput(self, other, FALSE);
}

int Winamp(HWND window, LPARAM query, WPARAM datum = 0) {
    return Send(window, WM_USER, datum, query);
}

int Nerine(HWND window, WPARAM code, LPARAM argument = 0) {
    return Send(window, NERINE_COMMAND, code, argument);
}

// Every export that talks to the player, per driver, beside the window calls its driver makes for
// it with the simulator playing. The order within a driver matters: the queries come first, while
// the player plays; then the commands that leave the state as they find it or only move the track;
// Stop last, since a stopped player cuts the state-gated queries short.
// PlayPause toggles between playing and paused and sends the same two messages either way.
// SetPlayerOptions(repeat, 0): the players that take the value get the one they have; the companions
// that take no value flip their repeat flag, which a frozen player never consults.
const Case kCases[] = {
    // Winamp 2.x's main window.
    {&kKestrel, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kKestrel, &kIsPaused, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampState); }},
    {&kKestrel, &kGetPlaybackPos, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampTime, 0); }},
    {&kKestrel, &kGetTrackLen, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampTime, 1); }},
    {&kKestrel, &kGetSongTitle, "Find, GetText",
     [](Call& c) {
         char caption[kWinampCaption];
         return GetWindowTextA(Find(c), caption, kWinampCaption);
     }},
    {&kKestrel, &kGetSongTitleW, "Find, GetTextW",
     [](Call& c) {
         wchar_t caption[kWinampCaption];
         return GetWindowTextW(Find(c), caption, kWinampCaption);
     }},
    {&kKestrel, &kGetRepeat, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampGetRepeat); }},
    {&kKestrel, &kSetVolume, "Find, Send",
     [](Call& c) { return Winamp(Find(c), kWinampSetVolume, kVolume); }},
    {&kKestrel, &kSetRepeat, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampSetRepeat, 0); }},
    {&kKestrel, &kEject, "Find, front, Post",
     [](Call& c) {
         HWND w = Find(c);
         ToFront(c);
         return PostMessageA(w, WM_COMMAND, kWinampOpenFiles, 0);
     },
     true},
    {&kKestrel, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampNext); }},
    {&kKestrel, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampPrev); }},
    {&kKestrel, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         int s = Winamp(w, kWinampState);
         return Send(w, WM_COMMAND, s == 1 || s == 3 ? kWinampPause : kWinampPlay);
     }},
    {&kKestrel, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampStop); }},

    // foobar2000's companion: state 2 plays; times gated on state 0; GetVolume writes back first.
    {&kGrebe, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kGrebe, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {&kGrebe, &kGetPlaybackPos, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETPOSITION);
     }},
    {&kGrebe, &kGetTrackLen, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETLENGTH);
     }},
    {&kGrebe, &kGetSongTitle, "Find, Send, GetText",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {&kGrebe, &kGetSongTitleW, "Find, Send, GetTextW",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextW(w, c.titleW, kTitleCapacity);
     }},
    {&kGrebe, &kGetVolume, "Find, 3 Send",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_SETVOLUME, static_cast<WPARAM>(Send(w, RCM_GETVOLUME)));
         return Send(w, RCM_GETVOLUME);
     }},
    {&kGrebe, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {&kGrebe, &kSetVolume, "Find, Send",
     [](Call& c) { return Send(Find(c), RCM_SETVOLUME, static_cast<WPARAM>(kFoobarVolume)); }},
    {&kGrebe, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {&kGrebe, &kEject, "front, Find, Post",
     [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     },
     true},
    {&kGrebe, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {&kGrebe, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {&kGrebe, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         return Send(w, Send(w, RCM_GETSTATE) == 2 ? RCM_PAUSE : RCM_PLAY);
     }},
    {&kGrebe, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Winamp 3's companion: state 1 plays, -1 is paused; times in ms gated on state 0.
    {&kSorbet, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kSorbet, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {&kSorbet, &kGetPlaybackPos, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETPOSITION);
     }},
    {&kSorbet, &kGetTrackLen, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETLENGTH);
     }},
    {&kSorbet, &kGetSongTitle, "Find, Send, GetText",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {&kSorbet, &kGetSongTitleW, "Find, Send, GetTextW",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextW(w, c.titleW, kTitleCapacity);
     }},
    {&kSorbet, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {&kSorbet, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {&kSorbet, &kSetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kVolume); }},
    {&kSorbet, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {&kSorbet, &kEject, "front, Find, Post",
     [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     },
     true},
    {&kSorbet, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {&kSorbet, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {&kSorbet, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         return Send(w, Send(w, RCM_GETSTATE) == 1 ? RCM_PAUSE : RCM_PLAY);
     }},
    {&kSorbet, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Windows Media Player's companion: times ungated; PlayPause's state test looks up again.
    {&kGxp, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kGxp, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {&kGxp, &kGetPlaybackPos, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETPOSITION); }},
    {&kGxp, &kGetTrackLen, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETLENGTH); }},
    {&kGxp, &kGetSongTitle, "Find, Send, GetText",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {&kGxp, &kGetSongTitleW, "Find, Send, GetTextW",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextW(w, c.titleW, kTitleCapacity);
     }},
    {&kGxp, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {&kGxp, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {&kGxp, &kSetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kPercentVolume); }},
    {&kGxp, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT, 0); }},
    {&kGxp, &kEject, "front, Find, Post",
     [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     },
     true},
    {&kGxp, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {&kGxp, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {&kGxp, &kPlayPause, "2 Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         int s = Send(Find(c), RCM_GETSTATE);
         return Send(w, s == 0 || s == 1 || s == 2 || s == 10 ? RCM_PLAY : RCM_PAUSE);
     }},
    {&kGxp, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // RZX 3 player's companion: state 2 plays; times ungated.
    {&kRzx, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kRzx, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {&kRzx, &kGetPlaybackPos, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETPOSITION); }},
    {&kRzx, &kGetTrackLen, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETLENGTH); }},
    {&kRzx, &kGetSongTitle, "Find, Send, GetText",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {&kRzx, &kGetSongTitleW, "Find, Send, GetTextW",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextW(w, c.titleW, kTitleCapacity);
     }},
    {&kRzx, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {&kRzx, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {&kRzx, &kSetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kPercentVolume); }},
    {&kRzx, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {&kRzx, &kEject, "front, Find, Post",
     [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     },
     true},
    {&kRzx, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {&kRzx, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {&kRzx, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         return Send(w, Send(w, RCM_GETSTATE) == 2 ? RCM_PAUSE : RCM_PLAY);
     }},
    {&kRzx, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Nerine player's main window: times gated on state 0; the title from a second window.
    {&kNerine, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kNerine, &kIsPaused, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_GETSTATE); }},
    {&kNerine, &kGetPlaybackPos, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         Nerine(w, NERINE_GETSTATE);
         return Nerine(w, NERINE_GETPOSITION);
     }},
    {&kNerine, &kGetTrackLen, "Find, 3 Send",
     [](Call& c) {
         HWND w = Find(c);
         Nerine(w, NERINE_GETSTATE);
         return Nerine(w, NERINE_GETREMAINING) + Nerine(w, NERINE_GETPOSITION);
     }},
    {&kNerine, &kGetSongTitle, "Find, 2 Send",
     [](Call& c) {
         auto title = reinterpret_cast<HWND>(SendMessageA(Find(c), NERINE_COMMAND, NERINE_GETTITLEWINDOW, 0));
         return Send(title, WM_GETTEXT, kTitleCapacity, reinterpret_cast<LPARAM>(c.title));
     }},
    // The title window's handle is asked for as the A form asks; only WM_GETTEXT goes out in Unicode.
    {&kNerine, &kGetSongTitleW, "Find, Send, SendW",
     [](Call& c) {
         auto title = reinterpret_cast<HWND>(SendMessageA(Find(c), NERINE_COMMAND, NERINE_GETTITLEWINDOW, 0));
         return static_cast<int>(
             SendMessageW(title, WM_GETTEXT, kTitleCapacity, reinterpret_cast<LPARAM>(c.titleW)));
     }},
    {&kNerine, &kGetVolume, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_GETVOLUME); }},
    {&kNerine, &kSetVolume, "Find, Send",
     [](Call& c) { return Nerine(Find(c), NERINE_SETVOLUME, kNerineVolume); }},
    // The one Eject that posts nothing: the foreground switch alone.
    {&kNerine, &kEject, "front", [](Call& c) { return ToFront(c); }},
    {&kNerine, &kNextTrack, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_NEXT); }},
    {&kNerine, &kPrevTrack, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_PREV); }},
    {&kNerine, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         return Nerine(w, Nerine(w, NERINE_GETSTATE) == 0 ? NERINE_PLAY : NERINE_PAUSE);
     }},
    {&kNerine, &kStop, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_STOP); }},
};

// What is not timed, and why; the report lists it beside the figures.

}  // namespace

std::span<const Case> Cases() {
    return kCases;
}

}  // namespace bench
