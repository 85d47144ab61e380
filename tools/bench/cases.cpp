/*
 * Pairs each timed export, called through the driver, with the bare window calls its driver makes
 * for it, and expands the pairs into one list of cases per driver. Small helpers wrap the lookup,
 * the sends and the foreground switch; kCases combines them into rows keyed by a protocol or by
 * one companion's driver row. Cases() matches those rows against kDrivers and hands out a span
 * over a list built once. Row order is timing order, so a command that changes the player's state
 * has to follow the queries that depend on it. The bare side keeps no window handle between calls:
 * the lookup is part of the cost.
 */
#include "cases.h"

#include <vector>

#include "companion.h"

namespace bench {

// Stands outside the unnamed namespace because cases.h declares it extern: main.cpp compares a
// case's exp with this address to decide when to run the bare-against-bare control. The isPaused
// rows must point at this very object; a copy with the same name would not be recognized.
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
// One query serves two exports, and the wParam sent with it chooses: 0 for the position, 1 for the
// track length.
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
// There is no code for the length among these; the GetTrackLen case adds this answer to that of
// NERINE_GETPOSITION.
constexpr WPARAM NERINE_GETREMAINING = 33;

// kVolume on each player's own scale: what SetVolume sends.
constexpr int kFoobarVolume = -2156;  // (255 - 200) * -10000/255, truncated
// Integer division drops the fraction: 20000 / 255 is 78.4, so 78 is sent.
constexpr int kPercentVolume = 78;    // 200 * 100 / 255
// Exact, since 65535 / 255 is 257 and 200 * 257 is 51400.
constexpr int kNerineVolume = 51400;  // 200 * 65535 / 255

// One export called through the driver, as a host calls it.
constexpr Export kIsPlayerOpened{"isPlayerOpened", [](Call& c) { return c.api.isPlayerOpened(c.ctx); }};
constexpr Export kGetPlaybackPos{"GetPlaybackPos", [](Call& c) { return c.api.GetPlaybackPos(c.ctx); }};
constexpr Export kGetTrackLen{"GetTrackLen", [](Call& c) { return c.api.GetTrackLen(c.ctx); }};
constexpr Export kGetSongTitle{"GetSongTitle",
                               [](Call& c) { return c.api.GetSongTitle(c.ctx, c.title, kTitleCapacity); }};
// The trailing true marks an export that a driver may lack: main.cpp then tests the bound pointer
// and skips the case, so this call never goes through a null one. The capacity passed is 256
// UTF-16 units, not the buffer's 512 bytes.
constexpr Export kGetSongTitleW{
    "GetSongTitleW", [](Call& c) { return c.api.GetSongTitleW(c.ctx, c.titleW, kTitleCapacity); }, true};
constexpr Export kGetVolume{"GetVolume", [](Call& c) { return c.api.GetVolume(c.ctx); }};
constexpr Export kGetRepeat{"GetPlayerOptions(repeat)", [](Call& c) {
                                // Set to 0 so that the sum below is defined even if the driver
                                // leaves the option unwritten; the sum carries both the return
                                // code and the option in one int.
                                int value = 0;
                                return c.api.GetPlayerOptions(c.ctx, 1, &value) + value;
                            }};
constexpr Export kSetVolume{"SetVolume", [](Call& c) { return c.api.SetVolume(c.ctx, kVolume); }};
// Option 1 is the one kGetRepeat reads, and 0 is the value the simulator is started with.
constexpr Export kSetRepeat{"SetPlayerOptions(repeat)",
                            [](Call& c) { return c.api.SetPlayerOptions(c.ctx, 1, 0); }};
constexpr Export kEject{"Eject", [](Call& c) { return c.api.Eject(c.ctx); }};
constexpr Export kNextTrack{"NextTrack", [](Call& c) { return c.api.NextTrack(c.ctx); }};
constexpr Export kPrevTrack{"PrevTrack", [](Call& c) { return c.api.PrevTrack(c.ctx); }};
constexpr Export kPlayPause{"PlayPause", [](Call& c) { return c.api.PlayPause(c.ctx); }};
constexpr Export kStop{"Stop", [](Call& c) { return c.api.Stop(c.ctx); }};

// The bare window calls.
HWND Find(const Call& c) {
    // Matches on the class alone: a null title accepts any caption, which matters because the
    // caption can carry the song. With no such window the result is null, which the isPlayerOpened
    // rows turn into 0.
    return FindWindowA(c.windowClass, nullptr);
}

// Blocks until the player's window procedure has answered, so the whole round trip between the
// processes is timed. The LRESULT is narrowed to int, which does for states, times and volumes;
// the Nerine title cases call SendMessageA directly, because their answer is a window handle.
int Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return static_cast<int>(SendMessageA(window, message, wParam, lParam));
}

// The foreground switch that every Eject makes, with its own lookup.
int ToFront(const Call& c) {
    HWND target = Find(c);
    // With no player window there is nothing to raise, and the threads' input is left unattached.
    if (!target) return 0;
    HWND foreground = GetForegroundWindow();
    DWORD self = GetCurrentThreadId();
    DWORD other = GetWindowThreadProcessId(foreground, nullptr);
    // Joins this thread's input to that of the thread owning the foreground window. Windows
    // refuses SetForegroundWindow to most background processes; while attached, this thread counts
    // as sharing the foreground.
    AttachThreadInput(self, other, TRUE);
    SetForegroundWindow(target);
    // Detaches the same pair of threads; left attached, they would go on sharing focus and
    // keyboard state. The result tells whether the detach succeeded, not whether the player came
    // to the front.
    return AttachThreadInput(self, other, FALSE);
}

// The parameters are in the reverse of message order: the query travels in lParam and the datum in
// wParam. Setting the volume, Winamp(w, 122, 200), goes out as WM_USER with wParam 200 and lParam
// 122.
int Winamp(HWND window, LPARAM query, WPARAM datum = 0) {
    return Send(window, WM_USER, datum, query);
}

// The mirror image of Winamp(): the code goes in wParam and the argument in lParam, so setting the
// volume sends wParam 20 and lParam 51400.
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
// A case of a protocol, for every row that speaks it (only null), or of one companion (only its row),
// since each companion has its own scales and state numbers.
struct ProtocolCase {
    Protocol protocol;
    // Compared by address with the rows of kDrivers, so it has to point at the table's own row; an
    // equal copy would match nothing and its cases would silently drop out.
    const Target* only;
    const Export* exp;
    // Plain text for the report, which nothing checks against `bare`: change the two together.
    // "front" is ToFront with the lookup inside it, and "2 Send" means two sends.
    const char* calls;
    Fn bare;
    // Set on the rows whose bare side ends in PostMessageA. Such a call returns once the message
    // is queued, so without a drain the messages of one block would still be waiting while the
    // next is timed.
    bool posts = false;
};

// These are references, not copies, because the rows below take their addresses for `only`.
constexpr const Target& kGrebe = DriverRow("grebe");
constexpr const Target& kSorbet = DriverRow("sorbet");
constexpr const Target& kGxp = DriverRow("gxp");
constexpr const Target& kRzx = DriverRow("rzx");

// An export without a row is not timed for that protocol: the Winamp rows have no GetVolume, and
// Nerine's have neither of the repeat exports. A new query belongs above the commands, and in any
// case above PlayPause and Stop, if it needs the player playing.
const ProtocolCase kCases[] = {
    // Winamp 2.x's main window.
    {Protocol::WinampWindow, nullptr, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {Protocol::WinampWindow, nullptr, &kIsPaused, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampState); }},
    {Protocol::WinampWindow, nullptr, &kGetPlaybackPos, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampTime, 0); }},
    {Protocol::WinampWindow, nullptr, &kGetTrackLen, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampTime, 1); }},
    {Protocol::WinampWindow, nullptr, &kGetSongTitle, "Find, GetText",
     [](Call& c) {
         // A local buffer of the driver's size, not c.title, so that both sides ask for up to 2048
         // characters. For a window of another process GetWindowTextA copies the caption that the
         // system holds and sends the window no message, hence no Send in the label.
         char caption[kWinampCaption];
         return GetWindowTextA(Find(c), caption, kWinampCaption);
     }},
    {Protocol::WinampWindow, nullptr, &kGetSongTitleW, "Find, GetTextW",
     [](Call& c) {
         // The count is in UTF-16 units, so this buffer takes 4096 bytes of stack.
         wchar_t caption[kWinampCaption];
         return GetWindowTextW(Find(c), caption, kWinampCaption);
     }},
    {Protocol::WinampWindow, nullptr, &kGetRepeat, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampGetRepeat); }},
    {Protocol::WinampWindow, nullptr, &kSetVolume, "Find, Send",
     [](Call& c) { return Winamp(Find(c), kWinampSetVolume, kVolume); }},
    {Protocol::WinampWindow, nullptr, &kSetRepeat, "Find, Send", [](Call& c) { return Winamp(Find(c), kWinampSetRepeat, 0); }},
    {Protocol::WinampWindow, nullptr, &kEject, "Find, front, Post",
     [](Call& c) {
         HWND w = Find(c);
         ToFront(c);
         return PostMessageA(w, WM_COMMAND, kWinampOpenFiles, 0);
     },
     true},
    {Protocol::WinampWindow, nullptr, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampNext); }},
    {Protocol::WinampWindow, nullptr, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampPrev); }},
    {Protocol::WinampWindow, nullptr, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         int s = Winamp(w, kWinampState);
         // Winamp's pause command is itself a toggle, so it goes out both for 1, to pause, and for
         // 3, to resume. Any other state, 0 for example, gets play.
         return Send(w, WM_COMMAND, s == 1 || s == 3 ? kWinampPause : kWinampPlay);
     }},
    {Protocol::WinampWindow, nullptr, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), WM_COMMAND, kWinampStop); }},

    // foobar2000's companion: state 2 plays; times gated on state 0; GetVolume writes back first.
    {Protocol::CompanionWindow, &kGrebe, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {Protocol::CompanionWindow, &kGrebe, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {Protocol::CompanionWindow, &kGrebe, &kGetPlaybackPos, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         // The answer is dropped: the driver tests it and would stop short on 0, while here only
         // the cost of asking counts. As the simulator is playing, the driver goes on to the
         // second send as well.
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETPOSITION);
     }},
    {Protocol::CompanionWindow, &kGrebe, &kGetTrackLen, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETLENGTH);
     }},
    {Protocol::CompanionWindow, &kGrebe, &kGetSongTitle, "Find, Send, GetText",
     [](Call& c) {
         HWND w = Find(c);
         // Has to come before the read: GetWindowTextA takes the caption as it stands and does not
         // ask the player for a fresh one.
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {Protocol::CompanionWindow, &kGrebe, &kGetSongTitleW, "Find, Send, GetTextW",
     [](Call& c) {
         HWND w = Find(c);
         // The update message is the same as for the A form; only the read of the caption differs.
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextW(w, c.titleW, kTitleCapacity);
     }},
    {Protocol::CompanionWindow, &kGrebe, &kGetVolume, "Find, 3 Send",
     [](Call& c) {
         HWND w = Find(c);
         // The inner send runs first, as its answer is the outer one's argument, so the volume
         // written is the one just read and nothing changes. This scale is negative: the cast
         // sign-extends -2156 into the WPARAM, and narrowing it to int gives -2156 again.
         Send(w, RCM_SETVOLUME, static_cast<WPARAM>(Send(w, RCM_GETVOLUME)));
         return Send(w, RCM_GETVOLUME);
     }},
    {Protocol::CompanionWindow, &kGrebe, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {Protocol::CompanionWindow, &kGrebe, &kSetVolume, "Find, Send",
     [](Call& c) { return Send(Find(c), RCM_SETVOLUME, static_cast<WPARAM>(kFoobarVolume)); }},
    {Protocol::CompanionWindow, &kGrebe, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {Protocol::CompanionWindow, &kGrebe, &kEject, "front, Find, Post",
     [](Call& c) {
         // The other way round from Winamp's row: first the switch with its own lookup, then a
         // lookup for the post. Either order makes two lookups.
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     },
     true},
    {Protocol::CompanionWindow, &kGrebe, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {Protocol::CompanionWindow, &kGrebe, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {Protocol::CompanionWindow, &kGrebe, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         // The state is fetched before the outer send goes out. Starting from playing, the first
         // call sees 2 and sends RCM_PAUSE; once the player is paused, the next sees another
         // number and sends RCM_PLAY, so repeated calls swing between the two.
         return Send(w, Send(w, RCM_GETSTATE) == 2 ? RCM_PAUSE : RCM_PLAY);
     }},
    {Protocol::CompanionWindow, &kGrebe, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Winamp 3's companion: state 1 plays, -1 is paused; times in ms gated on state 0.
    {Protocol::CompanionWindow, &kSorbet, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {Protocol::CompanionWindow, &kSorbet, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {Protocol::CompanionWindow, &kSorbet, &kGetPlaybackPos, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         // Asked for its cost alone, as in grebe's row; the driver's gate is open while the player
         // plays.
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETPOSITION);
     }},
    {Protocol::CompanionWindow, &kSorbet, &kGetTrackLen, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_GETSTATE);
         return Send(w, RCM_GETLENGTH);
     }},
    {Protocol::CompanionWindow, &kSorbet, &kGetSongTitle, "Find, Send, GetText",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {Protocol::CompanionWindow, &kSorbet, &kGetSongTitleW, "Find, Send, GetTextW",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextW(w, c.titleW, kTitleCapacity);
     }},
    {Protocol::CompanionWindow, &kSorbet, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {Protocol::CompanionWindow, &kSorbet, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {Protocol::CompanionWindow, &kSorbet, &kSetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kVolume); }},
    {Protocol::CompanionWindow, &kSorbet, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {Protocol::CompanionWindow, &kSorbet, &kEject, "front, Find, Post",
     [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     },
     true},
    {Protocol::CompanionWindow, &kSorbet, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {Protocol::CompanionWindow, &kSorbet, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {Protocol::CompanionWindow, &kSorbet, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         // Only 1 leads to RCM_PAUSE; -1, which is paused, and 0 both lead to RCM_PLAY. Grebe's
         // test against 2 would never pause this player.
         return Send(w, Send(w, RCM_GETSTATE) == 1 ? RCM_PAUSE : RCM_PLAY);
     }},
    {Protocol::CompanionWindow, &kSorbet, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Windows Media Player's companion: times ungated; PlayPause's state test looks up again.
    {Protocol::CompanionWindow, &kGxp, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {Protocol::CompanionWindow, &kGxp, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {Protocol::CompanionWindow, &kGxp, &kGetPlaybackPos, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETPOSITION); }},
    {Protocol::CompanionWindow, &kGxp, &kGetTrackLen, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETLENGTH); }},
    {Protocol::CompanionWindow, &kGxp, &kGetSongTitle, "Find, Send, GetText",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {Protocol::CompanionWindow, &kGxp, &kGetSongTitleW, "Find, Send, GetTextW",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextW(w, c.titleW, kTitleCapacity);
     }},
    {Protocol::CompanionWindow, &kGxp, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {Protocol::CompanionWindow, &kGxp, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {Protocol::CompanionWindow, &kGxp, &kSetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kPercentVolume); }},
    {Protocol::CompanionWindow, &kGxp, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT, 0); }},
    {Protocol::CompanionWindow, &kGxp, &kEject, "front, Find, Post",
     [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     },
     true},
    {Protocol::CompanionWindow, &kGxp, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {Protocol::CompanionWindow, &kGxp, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {Protocol::CompanionWindow, &kGxp, &kPlayPause, "2 Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         // Looks the window up again instead of using w, because the driver's state test does so;
         // sending to w would leave the bare side one lookup short of what it stands for.
         int s = Send(Find(c), RCM_GETSTATE);
         // The test runs opposite to the other companions': it lists the states that lead to
         // RCM_PLAY, and any other number, 3 for instance, leads to RCM_PAUSE.
         return Send(w, s == 0 || s == 1 || s == 2 || s == 10 ? RCM_PLAY : RCM_PAUSE);
     }},
    {Protocol::CompanionWindow, &kGxp, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // RZX 3 player's companion: state 2 plays; times ungated.
    {Protocol::CompanionWindow, &kRzx, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {Protocol::CompanionWindow, &kRzx, &kIsPaused, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETSTATE); }},
    {Protocol::CompanionWindow, &kRzx, &kGetPlaybackPos, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETPOSITION); }},
    {Protocol::CompanionWindow, &kRzx, &kGetTrackLen, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETLENGTH); }},
    {Protocol::CompanionWindow, &kRzx, &kGetSongTitle, "Find, Send, GetText",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextA(w, c.title, kTitleCapacity);
     }},
    {Protocol::CompanionWindow, &kRzx, &kGetSongTitleW, "Find, Send, GetTextW",
     [](Call& c) {
         HWND w = Find(c);
         Send(w, RCM_UPDATETITLE);
         return GetWindowTextW(w, c.titleW, kTitleCapacity);
     }},
    {Protocol::CompanionWindow, &kRzx, &kGetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETVOLUME); }},
    {Protocol::CompanionWindow, &kRzx, &kGetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_GETREPEAT); }},
    {Protocol::CompanionWindow, &kRzx, &kSetVolume, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETVOLUME, kPercentVolume); }},
    {Protocol::CompanionWindow, &kRzx, &kSetRepeat, "Find, Send", [](Call& c) { return Send(Find(c), RCM_SETREPEAT); }},
    {Protocol::CompanionWindow, &kRzx, &kEject, "front, Find, Post",
     [](Call& c) {
         ToFront(c);
         return PostMessageA(Find(c), RCM_EJECT, 0, 0);
     },
     true},
    {Protocol::CompanionWindow, &kRzx, &kNextTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_NEXT); }},
    {Protocol::CompanionWindow, &kRzx, &kPrevTrack, "Find, Send", [](Call& c) { return Send(Find(c), RCM_PREV); }},
    {Protocol::CompanionWindow, &kRzx, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         // The same test as grebe's, yet the two cannot share rows: the volume goes out as 78 here
         // and as -2156 there, and the times are not gated on the state here.
         return Send(w, Send(w, RCM_GETSTATE) == 2 ? RCM_PAUSE : RCM_PLAY);
     }},
    {Protocol::CompanionWindow, &kRzx, &kStop, "Find, Send", [](Call& c) { return Send(Find(c), RCM_STOP); }},

    // Nerine player's main window: times gated on state 0; the title from a second window.
    {Protocol::NerineWindow, nullptr, &kIsPlayerOpened, "Find", [](Call& c) { return Find(c) ? 1 : 0; }},
    {Protocol::NerineWindow, nullptr, &kIsPaused, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_GETSTATE); }},
    {Protocol::NerineWindow, nullptr, &kGetPlaybackPos, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         // The answer is dropped, as in the gated companion rows: the send is there because the
         // driver makes it before asking for the position.
         Nerine(w, NERINE_GETSTATE);
         return Nerine(w, NERINE_GETPOSITION);
     }},
    {Protocol::NerineWindow, nullptr, &kGetTrackLen, "Find, 3 Send",
     [](Call& c) {
         HWND w = Find(c);
         Nerine(w, NERINE_GETSTATE);
         // The length is what remains plus what has played: with 138 left at position 42, the sum
         // is 180. C++ does not fix which of the two sends goes first, and with a frozen player
         // either order gives the same sum.
         return Nerine(w, NERINE_GETREMAINING) + Nerine(w, NERINE_GETPOSITION);
     }},
    {Protocol::NerineWindow, nullptr, &kGetSongTitle, "Find, 2 Send",
     [](Call& c) {
         // The answer is the handle of the window holding the title, so it is taken as a full
         // LRESULT and not through Send, which would cut it to an int.
         auto title = reinterpret_cast<HWND>(SendMessageA(Find(c), NERINE_COMMAND, NERINE_GETTITLEWINDOW, 0));
         // Unlike GetWindowTextA, a sent WM_GETTEXT reaches the window procedure in the other
         // process, and Windows carries the text back into this buffer. The capacity counts the
         // terminating null, so at most 255 characters arrive.
         return Send(title, WM_GETTEXT, kTitleCapacity, reinterpret_cast<LPARAM>(c.title));
     }},
    // The title window's handle is asked for as the A form asks; only WM_GETTEXT goes out in Unicode.
    {Protocol::NerineWindow, nullptr, &kGetSongTitleW, "Find, Send, SendW",
     [](Call& c) {
         auto title = reinterpret_cast<HWND>(SendMessageA(Find(c), NERINE_COMMAND, NERINE_GETTITLEWINDOW, 0));
         // The W call makes the text arrive as UTF-16, and the capacity is again 256 units, not
         // bytes.
         return static_cast<int>(
             SendMessageW(title, WM_GETTEXT, kTitleCapacity, reinterpret_cast<LPARAM>(c.titleW)));
     }},
    {Protocol::NerineWindow, nullptr, &kGetVolume, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_GETVOLUME); }},
    {Protocol::NerineWindow, nullptr, &kSetVolume, "Find, Send",
     [](Call& c) { return Nerine(Find(c), NERINE_SETVOLUME, kNerineVolume); }},
    // The one Eject that posts nothing: the foreground switch alone.
    {Protocol::NerineWindow, nullptr, &kEject, "front", [](Call& c) { return ToFront(c); }},
    {Protocol::NerineWindow, nullptr, &kNextTrack, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_NEXT); }},
    {Protocol::NerineWindow, nullptr, &kPrevTrack, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_PREV); }},
    {Protocol::NerineWindow, nullptr, &kPlayPause, "Find, 2 Send",
     [](Call& c) {
         HWND w = Find(c);
         // Only state 0 gets NERINE_PLAY; every other state gets NERINE_PAUSE, whether the player
         // is playing or already paused.
         return Nerine(w, Nerine(w, NERINE_GETSTATE) == 0 ? NERINE_PLAY : NERINE_PAUSE);
     }},
    {Protocol::NerineWindow, nullptr, &kStop, "Find, Send", [](Call& c) { return Nerine(Find(c), NERINE_STOP); }},
};

// What is not timed, and why; the report lists it beside the figures.

}  // namespace

// The list is built on the first call and then kept for the life of the process, so the spans stay
// valid. It also lets main.cpp take begin() and end() from two separate calls, since both point
// into the same vector.
std::span<const Case> Cases() {
    static const std::vector<Case> cases = [] {
        std::vector<Case> all;
        // Drivers form the outer loop, so a driver's cases lie together in kCases order: fourteen
        // for a Winamp row, fifteen for grebe, thirteen for a Nerine row. The loop variable must
        // stay a reference, because its address is stored as the case's target and main.cpp
        // compares it with the table's rows. A driver whose protocol matches no row adds nothing,
        // and main.cpp reports it as skipped.
        for (const Target& t : kDrivers)
            for (const ProtocolCase& c : kCases)
                if (c.protocol == t.protocol && (!c.only || c.only == &t))
                    all.push_back({&t, c.exp, c.calls, c.bare, c.posts});
        return all;
    }();
    return cases;
}

}  // namespace bench
