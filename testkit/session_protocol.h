// How the stand-in of the media session service (tools/sessionstand, loaded in the host's process)
// reads and steers the simulated session player (simplayer --player tern, another process).
//
// The player keeps a hidden top-level window of kSessionClass: while it exists there is a current
// session. Its state is published in a named section that only the player writes, under a sequence
// count (odd while it writes), so that a reader never waits on the player and a player killed in the
// middle of a write leaves an odd count that readers give up on. Commands go to the window as
// kSessionCommand, sent with a time-out.
#pragma once

#include <windows.h>

namespace sim {

constexpr char kSessionClass[] = "Simulated media session";
constexpr wchar_t kSessionSection[] = L"SimulatedMediaSessionState";

// wParam a SessionCommand, lParam its argument; the answer is 1 when the player accepted it. In the
// range of protocol messages that every simulated player's window hands to its protocol.
constexpr UINT kSessionCommand = WM_USER + 100;
enum SessionCommand : WPARAM {
    kCmdPlay = 1,
    kCmdPause,
    kCmdStop,
    kCmdToggle,
    kCmdNext,
    kCmdPrevious,
    kCmdRepeat,   // lParam: the auto-repeat mode, 0 to 2
    kCmdShuffle,  // lParam: 0 or 1
};

// How the service answers, as the player is told with --session-answer.
enum class SessionAnswer : INT32 {
    Now,    // completes on a thread of its own at once
    Sync,   // completed before the call returns
    Late,   // completes after delayMs
    Never,  // never completes (until cancelled)
    Error,  // completes with status Error and errorCode
    Fail,   // the call itself fails with errorCode
};

// Which operations follow the answer (--session-scope); the others answer Now.
enum SessionScope : UINT32 {
    kScopeRequest = 1,     // the manager's RequestAsync
    kScopeProperties = 2,  // TryGetMediaPropertiesAsync
    kScopeCommands = 4,    // the Try... commands
    kScopeAll = 7,
};

// The playback controls' enabled flags, one bit each in the interface's order (IsPlayEnabled = bit 0).
enum SessionControl : UINT32 {
    kCtlPlay = 1u << 0,
    kCtlPause = 1u << 1,
    kCtlStop = 1u << 2,
    kCtlNext = 1u << 6,
    kCtlPrevious = 1u << 7,
    kCtlToggle = 1u << 10,
    kCtlShuffle = 1u << 11,
    kCtlRepeat = 1u << 12,
};
constexpr UINT32 kCtlDefault =
    kCtlPlay | kCtlPause | kCtlStop | kCtlNext | kCtlPrevious | kCtlToggle | kCtlShuffle | kCtlRepeat;

// Room for a 64 KiB title (in UTF-16 units) and some.
constexpr UINT32 kSessionTextMax = 65536 + 256;

struct SessionState {
    volatile LONG sequence;  // odd while the player writes
    DWORD playerProcess;
    // PlaybackStatus of the header, and the timeline in 100 ns units, points on one axis: Position
    // at LastUpdatedTime (a FILETIME), the track from StartTime to EndTime.
    INT32 status;
    INT64 position;
    INT64 lastUpdated;
    INT64 startTime;
    INT64 endTime;
    // -1 where the application does not say (a null IReference).
    double rate;  // meaningful when rateKnown
    INT32 rateKnown;
    INT32 repeatMode;  // 0 to 2, or -1
    INT32 shuffle;     // 0, 1 or -1
    UINT32 controls;   // SessionControl bits
    // The scripted behaviour.
    SessionAnswer answer;
    UINT32 scope;  // SessionScope bits
    UINT32 delayMs;
    HRESULT errorCode;
    UINT32 blockMs;   // the synchronous calls take this long
    INT32 vanishing;  // the session is listed but gone by the next call
    INT32 events;     // the change events are raised (else registrations are accepted and forgotten)
    UINT32 coldMs;    // the manager arrives this long after the process's first RequestAsync
    // A silent service: from silenceStart to silenceEnd (FILETIMEs) every synchronous call waits for
    // the end, and no event is raised.
    INT64 silenceStart;
    INT64 silenceEnd;
    // The texts, in UTF-16 without a terminator; a length of -1 is a null HSTRING.
    INT32 titleLength;
    INT32 artistLength;
    wchar_t title[kSessionTextMax];
    wchar_t artist[256];
};

}  // namespace sim
