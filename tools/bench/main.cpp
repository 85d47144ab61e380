// bench: what a driver export costs beside the window calls it stands for.
//
// For each driver whose DLL is in the dist directory, one simulated player (simplayer --frozen, in
// its own process, so that every send crosses processes as it does with a real player) is started,
// and every export that talks to the player is timed twice in the same run: through the driver, and
// as the bare FindWindowA / SendMessageA / PostMessageA / GetWindowTextA sequence made here directly.
// Blocks of calls alternate (driver, bare, driver, ...) so that a change in the machine's load falls
// on both sides alike; each side's figure is the median of its per-block times per call, and the
// ratio is driver over bare. Also timed: LoadLibrary plus binding the twenty exports by name.
//
//   bench [--quick] [--blocks N] [--block-ms MS] [--cycles N] [--driver NAME]... [--machine TEXT]
//
// The report goes to stdout as Markdown, progress to stderr. Exit code 2 only for a usage error or
// a missing simulator; slow exports are reported, never failed.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "companion.h"
#include "host_api.h"

namespace {

// ---- the driver interface, as a host binds it -----------------------------------------------------

using player_host::Api;
using player_host::kExportCount;
using player_host::kExportNames;

// ---- the player's side ----------------------------------------------------------------------------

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

// simplayer's diagnostic: eject actions received so far.
constexpr UINT kDiagEjectCount = WM_APP + 1;

// The simulator is started playing, frozen at this position, with this volume and both options off,
// so that every state-gated query takes its full path and every answer stays the same.
constexpr int kPosition = 42;  // seconds
constexpr int kVolume = 200;   // interface units
// kVolume on each player's own scale: what SetVolume sends.
constexpr int kFoobarVolume = -2156;  // (255 - 200) * -10000/255, truncated
constexpr int kPercentVolume = 78;    // 200 * 100 / 255
constexpr int kNerineVolume = 51400;  // 200 * 65535 / 255

constexpr int kTitleCapacity = 256;

// ---- the cases ------------------------------------------------------------------------------------

// What both sides of a case work with.
struct Call {
    Api api;
    PlayerContext* ctx;
    const char* windowClass;
    char title[kTitleCapacity];
};

using Fn = int (*)(Call&);

struct Target {
    const char* driver;       // build/dist/<driver>.dll, and simplayer --player <driver>
    const char* windowClass;  // what both sides look up
};

constexpr Target kKestrel{"kestrel", "Winamp v1.x"};
constexpr Target kGrebe{"grebe", "MVS_REMOTE_CONTROL"};
constexpr Target kSorbet{"sorbet", "MVS_REMOTE_CONTROL_WND"};
constexpr Target kGxp{"gxp", "GXPMVSRC_WINDOW"};
constexpr Target kRzx{"rzx", "Marvoss RZX control"};
constexpr Target kNerine{"nerine", "Nerine - Main Window"};
constexpr const Target* kTargets[] = {&kKestrel, &kGrebe, &kSorbet, &kGxp, &kRzx, &kNerine};

// One export called through the driver, as a host calls it.
struct Export {
    const char* name;
    Fn call;
};

constexpr Export kIsPlayerOpened{"isPlayerOpened", [](Call& c) { return c.api.isPlayerOpened(c.ctx); }};
constexpr Export kIsPaused{"isPaused", [](Call& c) { return c.api.isPaused(c.ctx); }};
constexpr Export kGetPlaybackPos{"GetPlaybackPos", [](Call& c) { return c.api.GetPlaybackPos(c.ctx); }};
constexpr Export kGetTrackLen{"GetTrackLen", [](Call& c) { return c.api.GetTrackLen(c.ctx); }};
constexpr Export kGetSongTitle{"GetSongTitle",
                               [](Call& c) { return c.api.GetSongTitle(c.ctx, c.title, kTitleCapacity); }};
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

struct Case {
    const Target* target;
    const Export* exp;
    const char* calls;  // the bare side's window calls, for the report
    Fn bare;
    bool posts = false;  // posts to the player: the simulator's queue is drained between blocks
};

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
    {&kKestrel, &kGetSongTitle, "Find, GetText", [](Call& c) {
         char caption[kWinampCaption];
         return GetWindowTextA(Find(c), caption, kWinampCaption);
     }},
    {&kKestrel, &kGetRepeat, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampGetRepeat); }},
    {&kKestrel, &kSetVolume, "Find, Send",
     [](Call& c) { return Winamp(Find(c), kWinampSetVolume, kVolume); }},
    {&kKestrel, &kSetRepeat, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampSetRepeat, 0); }},
    {&kKestrel, &kEject, "Find, front, Post", [](Call& c) {
         HWND w = Find(c);
         ToFront(c);
         return PostMessageA(w, WM_COMMAND, kWinampOpenFiles, 0);
     }, true},
    {&kKestrel, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampNext); }},
    {&kKestrel, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampPrev); }},
    {&kKestrel, &kPlayPause, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         int s = Winamp(w, kWinampState);
         return Send(w, WM_COMMAND, s == 1 || s == 3 ? kWinampPause : kWinampPlay);
     }},
    {&kKestrel, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampStop); }},

    // foobar2000's companion: state 2 plays; times gated on state 0; GetVolume writes back first.
    {&kGrebe, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kGrebe, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {&kGrebe, &kGetPlaybackPos, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETPOSITION);
     }},
    {&kGrebe, &kGetTrackLen, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETLENGTH);
     }},
    {&kGrebe, &kGetSongTitle, "Find, Send, GetText", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {&kGrebe, &kGetVolume, "Find, 3 Send", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_SETVOLUME, static_cast<WPARAM>(Send(w, RCM_GETVOLUME)));
         return Send(w, RCM_GETVOLUME);
     }},
    {&kGrebe, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {&kGrebe, &kSetVolume, "Find, Send",
     [](Call& c) { return Send(Find(c), RCM_SETVOLUME, static_cast<WPARAM>(kFoobarVolume)); }},
    {&kGrebe, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {&kGrebe, &kEject, "front, Find, Post", [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     }, true},
    {&kGrebe, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {&kGrebe, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {&kGrebe, &kPlayPause, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         return Send(w, Send(w, RCM_GETSTATE) == 2 ? RCM_PAUSE : RCM_PLAY);
     }},
    {&kGrebe, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Winamp 3's companion: state 1 plays, -1 is paused; times in ms gated on state 0.
    {&kSorbet, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kSorbet, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {&kSorbet, &kGetPlaybackPos, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETPOSITION);
     }},
    {&kSorbet, &kGetTrackLen, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETLENGTH);
     }},
    {&kSorbet, &kGetSongTitle, "Find, Send, GetText", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {&kSorbet, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {&kSorbet, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {&kSorbet, &kSetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kVolume); }},
    {&kSorbet, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {&kSorbet, &kEject, "front, Find, Post", [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     }, true},
    {&kSorbet, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {&kSorbet, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {&kSorbet, &kPlayPause, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         return Send(w, Send(w, RCM_GETSTATE) == 1 ? RCM_PAUSE : RCM_PLAY);
     }},
    {&kSorbet, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Windows Media Player's companion: times ungated; PlayPause's state test looks up again.
    {&kGxp, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kGxp, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {&kGxp, &kGetPlaybackPos, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETPOSITION); }},
    {&kGxp, &kGetTrackLen, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETLENGTH); }},
    {&kGxp, &kGetSongTitle, "Find, Send, GetText", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {&kGxp, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {&kGxp, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {&kGxp, &kSetVolume, "Find, Send",
     [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kPercentVolume); }},
    {&kGxp, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT, 0); }},
    {&kGxp, &kEject, "front, Find, Post", [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     }, true},
    {&kGxp, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {&kGxp, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {&kGxp, &kPlayPause, "2 Find, 2 Send", [](Call& c) {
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
    {&kRzx, &kGetSongTitle, "Find, Send, GetText", [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {&kRzx, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {&kRzx, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {&kRzx, &kSetVolume, "Find, Send",
     [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kPercentVolume); }},
    {&kRzx, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {&kRzx, &kEject, "front, Find, Post", [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     }, true},
    {&kRzx, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {&kRzx, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {&kRzx, &kPlayPause, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         return Send(w, Send(w, RCM_GETSTATE) == 2 ? RCM_PAUSE : RCM_PLAY);
     }},
    {&kRzx, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Nerine player's main window: times gated on state 0; the title from a second window.
    {&kNerine, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {&kNerine, &kIsPaused, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_GETSTATE); }},
    {&kNerine, &kGetPlaybackPos, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         Nerine(w, NERINE_GETSTATE);
         return Nerine(w, NERINE_GETPOSITION);
     }},
    {&kNerine, &kGetTrackLen, "Find, 3 Send", [](Call& c) {
         HWND w = Find(c);
         Nerine(w, NERINE_GETSTATE);
         return Nerine(w, NERINE_GETREMAINING) + Nerine(w, NERINE_GETPOSITION);
     }},
    {&kNerine, &kGetSongTitle, "Find, 2 Send", [](Call& c) {
         auto title = reinterpret_cast<HWND>(SendMessageA(Find(c), NERINE_COMMAND, NERINE_GETTITLEWINDOW, 0));
         return Send(title, WM_GETTEXT, kTitleCapacity, reinterpret_cast<LPARAM>(c.title));
     }},
    {&kNerine, &kGetVolume, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_GETVOLUME); }},
    {&kNerine, &kSetVolume, "Find, Send",
     [](Call& c) { return Nerine(Find(c), NERINE_SETVOLUME, kNerineVolume); }},
    // The one Eject that posts nothing: the foreground switch alone.
    {&kNerine, &kEject, "front", [](Call& c) { return ToFront(c); }},
    {&kNerine, &kNextTrack, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_NEXT); }},
    {&kNerine, &kPrevTrack, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_PREV); }},
    {&kNerine, &kPlayPause, "Find, 2 Send", [](Call& c) {
         HWND w = Find(c);
         return Nerine(w, Nerine(w, NERINE_GETSTATE) == 0 ? NERINE_PLAY : NERINE_PAUSE);
     }},
    {&kNerine, &kStop, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_STOP); }},
};

// What is not timed, and why; the report lists it beside the figures.
constexpr const char* kNotTimed =
    "- Not timed in any driver: `InitPlayer`, `DestroyPlayer`, `GetPlayerName`, `GetEXE` (no window "
    "call); `StartPlayer` and `ClosePlayer` (they launch and close the player itself).\n"
    "- No window call, so nothing to compare: `GetVolume` of kestrel (always -1), `GetPlayerOptions` "
    "and `SetPlayerOptions` of nerine (always 0), `ClosePlayer` of the companion drivers.\n"
    "- Options are timed for repeat (id 1); shuffle takes the same path with another message.\n"
    "- State-changing exports are timed against the simulator, which tolerates them: `SetVolume` sets "
    "the volume it has, `SetPlayerOptions(repeat, 0)` sets the value it has where the player takes one "
    "and flips a flag a frozen player never reads where it does not, `PlayPause` toggles between "
    "playing and paused (the same two messages each time), `NextTrack`/`PrevTrack` move round the "
    "playlist, and `Stop` comes last, as a stopped player cuts the state-gated queries short.\n"
    "- `Eject` posts (except nerine's, which only brings the window to the front): the post is timed as "
    "it returns, and between blocks, outside the timing, the bench waits until the simulator has "
    "counted every eject sent, so that each block starts with the player's queue drained.\n";

// ---- timing -----------------------------------------------------------------------------------------

double g_ticksPerUs = 0;
volatile int g_sink = 0;  // keeps every result alive

double NowUs() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / g_ticksPerUs;
}

// Microseconds per call over one block of calls.
double Block(Fn fn, Call& c, int calls) {
    int sink = 0;
    double start = NowUs();
    for (int i = 0; i < calls; ++i) sink += fn(c);
    double end = NowUs();
    g_sink = g_sink + sink;
    return (end - start) / calls;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    double at = q * static_cast<double>(v.size() - 1);
    size_t low = static_cast<size_t>(at);
    size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

double Median(const std::vector<double>& v) {
    return Quantile(v, 0.5);
}

struct Settings {
    // Many short blocks: a preempted block then spoils one sample of hundreds, not a tenth of a long one.
    int blocks = 501;       // per side
    double blockMs = 2;     // the length a block aims at
    int cycles = 200;       // load/bind/free cycles
    bool quick = false;
    std::vector<std::string> only;
    std::string machine;
};

// ---- the simulator ----------------------------------------------------------------------------------

std::string WindowsPath(const std::string& unixPath) {
    // Wine maps the Unix root to drive Z:.
    std::string path = "Z:" + unixPath;
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    return path;
}

std::string DistFile(const std::string& file) {
    return WindowsPath(BENCH_DIST_DIR) + "\\" + file;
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

// Waits until the simulator has taken every posted eject off its queue.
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

class Sim {
  public:
    ~Sim() { Stop(); }

    // Starts simplayer for the driver and waits for its window; false with the reason in why.
    bool Start(const Target& t, std::string& why) {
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
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info)) {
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

    HWND window() const { return window_; }

    void Stop() {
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

  private:
    HANDLE process_ = nullptr;
    HWND window_ = nullptr;
};

// ---- measuring --------------------------------------------------------------------------------------

struct Figure {
    const Case* c;
    double driverUs, bareUs, ratio, pairLow, pairHigh;
    int calls;
    std::string note;
};

struct LoadFigure {
    std::string driver;
    double loadBindUs, freeUs;
    int cycles;
};

// LoadLibrary plus the twenty GetProcAddress by name, and FreeLibrary, over repeated cycles. Run
// while nothing else holds the DLL, so that every cycle maps it afresh.
bool TimeLoad(const std::string& path, const Settings& s, LoadFigure& f, std::string& why) {
    std::vector<double> load, unload;
    constexpr int kWarmUp = 3;
    for (int i = -kWarmUp; i < s.cycles; ++i) {
        double t0 = NowUs();
        HMODULE m = LoadLibraryA(path.c_str());
        int bound = 0;
        if (m)
            for (const char* name : kExportNames) bound += GetProcAddress(m, name) != nullptr;
        double t1 = NowUs();
        if (m) FreeLibrary(m);
        double t2 = NowUs();
        if (!m || bound != kExportCount) {
            why = !m ? "cannot load " + path
                     : path + " lacks " + std::to_string(kExportCount - bound) + " of the twenty exports";
            return false;
        }
        if (i < 0) continue;
        load.push_back(t1 - t0);
        unload.push_back(t2 - t1);
    }
    f.loadBindUs = Median(load);
    f.freeUs = Median(unload);
    f.cycles = s.cycles;
    return true;
}

// A block length of calls, from a trial that grows until it lasts a millisecond, then once more at
// that size, the faster of the two counting: the first call of a command that changes the player's
// state (the first Stop) costs far more than the ones after it. made counts every call of the trial.
int CallsPerBlock(Fn fn, Call& c, double blockMs, int& made) {
    int calls = 1;
    double us = 0;
    made = 0;
    for (;;) {
        us = Block(fn, c, calls);
        made += calls;
        if (us * calls >= 1000 || calls >= (1 << 20)) break;
        calls *= 2;
    }
    us = std::min(us, Block(fn, c, calls));
    made += calls;
    double n = blockMs * 1000 / std::max(us, 1e-3);
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(1 << 22)));
}

Figure Measure(const Case& k, Call& c, HWND window, const Settings& s) {
    Figure f{&k, 0, 0, 0, 0, 0, 0, {}};
    // Every eject posted so far, as the simulator will have counted it once its queue is empty.
    int ejects = k.posts ? EjectCount(window) : 0;
    bool drained = true;
    auto settle = [&](int calls) {
        if (!k.posts) return;
        ejects += calls;
        drained = Drain(window, ejects) && drained;
    };
    auto run = [&](Fn fn, int calls) {
        double us = Block(fn, c, calls);
        settle(calls);
        return us;
    };
    // The bare side sets the block length.
    int made = 0;
    f.calls = CallsPerBlock(k.bare, c, s.blockMs, made);
    settle(made);
    run(k.exp->call, f.calls);  // a warm-up pair, not counted
    run(k.bare, f.calls);
    std::vector<double> viaDriver, bare, pairs;
    for (int i = 0; i < s.blocks; ++i) {
        double d = run(k.exp->call, f.calls);
        double b = run(k.bare, f.calls);
        viaDriver.push_back(d);
        bare.push_back(b);
        pairs.push_back(d / b);
    }
    f.driverUs = Median(viaDriver);
    f.bareUs = Median(bare);
    f.ratio = f.driverUs / f.bareUs;
    f.pairLow = Quantile(pairs, 0.25);
    f.pairHigh = Quantile(pairs, 0.75);
    if (!drained) f.note = "not every posted eject reached the player in time";
    return f;
}

// ---- report -----------------------------------------------------------------------------------------

std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string Us(double us) {
    return Format(us < 10 ? "%.2f" : us < 1000 ? "%.1f" : "%.0f", us);
}

constexpr double kTarget = 1.02;

std::string WineVersion() {
    using Version = const char*(CDECL*)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    FARPROC p = ntdll ? GetProcAddress(ntdll, "wine_get_version") : nullptr;
    return p ? reinterpret_cast<Version>(reinterpret_cast<void*>(p))() : "not Wine";
}

bool ParseInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

constexpr char kUsage[] =
    "usage: bench [--quick] [--blocks N] [--block-ms MS] [--cycles N] [--driver NAME]... [--machine TEXT]\n"
    "  --quick        a short run: 41 blocks of 1 ms per side, 30 load cycles\n"
    "  --blocks N     blocks per side and export (default 501)\n"
    "  --block-ms MS  the length a block aims at (default 2)\n"
    "  --cycles N     load/bind/free cycles per driver (default 200)\n"
    "  --driver NAME  only this driver (repeatable)\n"
    "  --machine TEXT a line on the machine, for the report\n";

bool ParseArgs(int argc, char** argv, Settings& s) {
    bool blocksGiven = false, msGiven = false, cyclesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        int n = 0;
        if (a == "--quick") {
            s.quick = true;
        } else if (a == "--blocks") {
            const char* v = value();
            if (!v || !ParseInt(v, 1, 100000, s.blocks)) return false;
            blocksGiven = true;
        } else if (a == "--block-ms") {
            const char* v = value();
            if (!v || !ParseInt(v, 1, 10000, n)) return false;
            s.blockMs = n;
            msGiven = true;
        } else if (a == "--cycles") {
            const char* v = value();
            if (!v || !ParseInt(v, 1, 1000000, s.cycles)) return false;
            cyclesGiven = true;
        } else if (a == "--driver") {
            const char* v = value();
            if (!v) return false;
            s.only.push_back(v);
        } else if (a == "--machine") {
            const char* v = value();
            if (!v) return false;
            s.machine = v;
        } else {
            return false;
        }
    }
    if (s.quick) {
        if (!blocksGiven) s.blocks = 41;
        if (!msGiven) s.blockMs = 1;
        if (!cyclesGiven) s.cycles = 30;
    }
    return true;
}

bool Wanted(const Settings& s, const char* driver) {
    return s.only.empty() || std::find(s.only.begin(), s.only.end(), driver) != s.only.end();
}

}  // namespace

int main(int argc, char** argv) {
    // The report is UTF-8 Markdown with plain line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    Settings s;
    if (!ParseArgs(argc, argv, s)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (const std::string& name : s.only) {
        bool known = false;
        for (const Target* t : kTargets) known = known || name == t->driver;
        if (!known) {
            std::fprintf(stderr, "bench: unknown driver %s\n", name.c_str());
            return 2;
        }
    }
    if (!Exists(DistFile("simplayer.exe"))) {
        std::fprintf(stderr, "bench: no simulator at %s\n", DistFile("simplayer.exe").c_str());
        return 2;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_ticksPerUs = static_cast<double>(frequency.QuadPart) / 1e6;
    // The simulator takes its options from the command line alone.
    SetEnvironmentVariableA("SIMPLAYER_OPTIONS", nullptr);

    std::vector<Figure> figures;
    std::vector<LoadFigure> loads;
    std::vector<std::string> skipped;
    struct Control {
        const char* driver;
        double ratio, pairLow, pairHigh;
    };
    std::vector<Control> controls;
    auto skip = [&](const char* driver, const std::string& why) {
        std::fprintf(stderr, "bench: %s skipped: %s\n", driver, why.c_str());
        skipped.push_back(std::string("- ") + driver + ": " + why);
    };

    Call c{};
    for (const Target* t : kTargets) {
        if (!Wanted(s, t->driver)) continue;
        std::string path = DistFile(std::string(t->driver) + ".dll");
        if (!Exists(path)) {
            skip(t->driver, "no " + std::string(t->driver) + ".dll in the dist directory (not built yet)");
            continue;
        }
        LoadFigure load{t->driver, 0, 0, 0};
        std::string why;
        std::fprintf(stderr, "bench: %s: load and bind, %d cycles\n", t->driver, s.cycles);
        if (!TimeLoad(path, s, load, why)) {
            skip(t->driver, why);
            continue;
        }
        loads.push_back(load);

        HMODULE module = LoadLibraryA(path.c_str());
        c.api = Api{};
        if (module) player_host::BindByName(module, c.api);
        c.windowClass = t->windowClass;
        c.ctx = c.api.InitPlayer();
        Sim sim;
        if (!c.ctx) {
            skip(t->driver, "InitPlayer returned no context");
        } else if (!sim.Start(*t, why)) {
            skip(t->driver, why);
        } else if (c.api.isPlayerOpened(c.ctx) != 1 || c.api.GetPlaybackPos(c.ctx) != kPosition) {
            // A state-gated query that stops short would time the wrong path.
            skip(t->driver, "the player does not answer as the bench assumes (playing at " +
                                std::to_string(kPosition) + " s)");
        } else {
            for (const Case& k : kCases) {
                if (k.target != t) continue;
                Figure f = Measure(k, c, sim.window(), s);
                std::fprintf(stderr, "bench: %-8s %-26s %9s us %9s us  ratio %.3f\n", t->driver,
                             k.exp->name, Us(f.driverUs).c_str(), Us(f.bareUs).c_str(), f.ratio);
                figures.push_back(f);
                if (k.exp != &kIsPaused) continue;
                // The method's own scatter: the same bare calls on both sides, where the true ratio is 1.
                const Export self{"bare against bare", k.bare};
                const Case control{t, &self, k.calls, k.bare, false};
                Figure a = Measure(control, c, sim.window(), s);
                std::fprintf(stderr, "bench: %-8s %-26s %9s us %9s us  ratio %.3f\n", t->driver,
                             "(isPaused bare/bare)", Us(a.driverUs).c_str(), Us(a.bareUs).c_str(), a.ratio);
                controls.push_back({t->driver, a.ratio, a.pairLow, a.pairHigh});
            }
        }
        sim.Stop();
        if (c.ctx) c.api.DestroyPlayer(c.ctx);
        c.ctx = nullptr;
        if (module) FreeLibrary(module);
    }

    // ---- the report ----
    std::string out;
    out += "## Benchmark: driver exports against bare window calls\n\n";
    out += "Wine " + WineVersion() + ", 32-bit drivers, simplayer `--frozen` (playing at " +
           std::to_string(kPosition) + " s) in its own process";
    if (!s.machine.empty()) out += "; " + s.machine;
    out += ".  \n";
    out += std::string(s.quick ? "Quick run (a smoke run: its ratios stray by several per cent; the "
                                 "README's figures come from the full run)"
                               : "Full run") +
           ": " + std::to_string(s.blocks) +
           " blocks per side and export, each about " + Format("%.0f", s.blockMs) +
           " ms, driver and bare blocks alternating; a side's time per call is the median of its "
           "block times. Ratio = driver / bare, target at most " + Format("%.2f", kTarget) +
           ". Pair IQR: the quartiles of the ratios of each driver block to the bare block after it.\n\n";

    int within = 0;
    double worst = 0;
    if (!figures.empty()) {
        out += "| Driver | Export | Bare calls | Driver µs | Bare µs | Ratio | Pair IQR | Calls/block |\n";
        out += "|---|---|---|--:|--:|--:|--:|--:|\n";
        for (const Figure& f : figures) {
            bool ok = f.ratio <= kTarget;
            within += ok;
            worst = std::max(worst, f.ratio);
            out += std::string("| ") + f.c->target->driver + " | `" + f.c->exp->name + "` | " + f.c->calls +
                   " | " + Us(f.driverUs) + " | " + Us(f.bareUs) + " | " + (ok ? "" : "**") +
                   Format("%.3f", f.ratio) + (ok ? "" : "**") + " | " + Format("%.3f", f.pairLow) + "–" +
                   Format("%.3f", f.pairHigh) + " | " + std::to_string(f.calls) + " |" +
                   (f.note.empty() ? "" : " " + f.note) + "\n";
        }
        out += "\n" + std::to_string(within) + " of " + std::to_string(figures.size()) +
               " exports within " + Format("%.2f", kTarget) + "; highest ratio " + Format("%.3f", worst) +
               ". Bare calls: Find = `FindWindowA`, Send = `SendMessageA`, Post = `PostMessageA`, "
               "GetText = `GetWindowTextA`, front = the foreground switch (`FindWindowA`, "
               "`GetForegroundWindow`, `GetCurrentThreadId`, `GetWindowThreadProcessId`, "
               "`AttachThreadInput` twice, `SetForegroundWindow`).\n\n";
    } else {
        out += "No export was timed.\n\n";
    }

    if (!controls.empty()) {
        out += "### The method's own scatter\n\n";
        out += "The bare calls of `isPaused` (Find, Send) timed against themselves, in the same way; the "
               "true ratio is 1, so the distance from 1 shows how far a ratio above can stray by chance.\n\n";
        out += "| Player of | Ratio | Pair IQR |\n|---|--:|--:|\n";
        for (const Control& a : controls)
            out += std::string("| ") + a.driver + " | " + Format("%.3f", a.ratio) + " | " +
                   Format("%.3f", a.pairLow) + "–" + Format("%.3f", a.pairHigh) + " |\n";
        out += "\n";
    }

    if (!loads.empty()) {
        out += "### Loading a driver\n\n";
        out += "| Driver | `LoadLibraryA` + 20 × `GetProcAddress` by name, µs | `FreeLibrary`, µs | Cycles |\n";
        out += "|---|--:|--:|--:|\n";
        for (const LoadFigure& l : loads)
            out += "| " + l.driver + " | " + Us(l.loadBindUs) + " | " + Us(l.freeUs) + " | " +
                   std::to_string(l.cycles) + " |\n";
        out += "\nMedians over load, bind and free cycles, the DLL held by nothing else.\n\n";
    }

    if (!skipped.empty()) {
        out += "### Drivers not measured\n\n";
        for (const std::string& line : skipped) out += line + "\n";
        out += "\n";
    }
    out += "### What is timed, and how\n\n";
    out += kNotTimed;
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}
