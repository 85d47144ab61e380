// The live view of the media session service's current session: a snapshot that a worker keeps
// fresh from the service's events and a poll, read without waiting for the worker, and a command
// path to the session. tern's exports stand on it, and so does the session bridge, a program that
// answers the window drivers' messages from it. Win32 only, no runtime: it builds into the driver
// and into a program alike.
#pragma once

#include <windows.h>

namespace tern {

// The snapshot's playback status: the service's PlaybackStatus values.
enum class Status : int { Closed = 0, Opened = 1, Changing = 2, Stopped = 3, Playing = 4, Paused = 5 };

// The playback controls' enabled flags, one bit each in the interface's order (IsPlayEnabled = bit 0).
enum Control : UINT32 {
    kControlPlay     = 1u << 0,
    kControlPause    = 1u << 1,
    kControlStop     = 1u << 2,
    kControlNext     = 1u << 6,
    kControlPrevious = 1u << 7,
    kControlToggle   = 1u << 10,
    kControlShuffle  = 1u << 11,
    kControlRepeat   = 1u << 12,
};

// What the view holds of the current session. The text is the view's own and valid only inside the
// reader that Read calls.
struct Snapshot {
    bool current;       // a session is current (everything below is meaningful only then)
    UINT32 generation;  // grows by one at every change of what is below, so a reader can skip a copy
    Status status;
    UINT32 controls;  // Control bits
    // The timeline, in 100 ns units, points on one axis: the position into the track is
    // position - start, the length end - start. `updated` is the FILETIME (UTC) of position.
    INT64 start, end, position, updated;
    double rate;  // meaningful when rateKnown
    bool rateKnown;
    int repeat;            // the auto-repeat mode 0 (none), 1 (track), 2 (list), or -1 unknown
    int shuffle;           // 0, 1, or -1 unknown
    const wchar_t* title;  // "Artist - Title" when both are known, else the title; not terminated
    int titleLength;
    const wchar_t* app;  // the source application's user model id; not terminated
    int appLength;
};

struct View;

// The first view in a process starts the worker; the others share it. Null when what the view needs
// (memory, the worker) cannot be had. A system without the service gives a view that reads "no
// session".
View* OpenView();
// Drops the view; the last one ends the worker. Never waits on the service for long.
void CloseView(View* v);

// Calls `reader` with the current snapshot, under the view's lock, so it must only copy. Waits at most
// `firstMs` for the worker's first snapshot when it has none yet, else not at all.
void Read(View* v, void (*reader)(const Snapshot& s, void* sink), void* sink, DWORD firstMs);

// Whole seconds into the track at `now` (a FILETIME, UTC): position - start, advanced from `updated`
// at the rate while playing, within 0 and the length. And the length, end - start, 0 when negative.
int PositionSeconds(const Snapshot& s, INT64 now);
int LengthSeconds(const Snapshot& s);

enum class Command : int { PlayPause, Play, Pause, Stop, Next, Previous, Repeat, Shuffle };

// Hands a command to the worker. `value`: Repeat the auto-repeat mode (0 to 2), Shuffle 0 or 1. Waits
// at most `waitMs` for the session's answer: 1 when it accepted, 0 otherwise or when no answer came
// in time. With waitMs 0 it only queues the command and answers 1 when it was queued. The snapshot is
// refreshed right after the command.
int Send(View* v, Command c, int value, DWORD waitMs);

}  // namespace tern
