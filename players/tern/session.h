// The context of the media-session driver and its worker: one thread per context, in the
// multithreaded apartment, that alone calls the service. An export hands it one request and waits
// for the answer at most kAnswerMs; a request that is late is abandoned, and the export answers as
// if no session were current. So no export blocks its host, and the caller's thread and apartment
// are never touched.
#pragma once

#include "media_session.h"
#include "player.h"

namespace tern {

// What an export may wait for the worker, and what DestroyPlayer waits for it to end.
constexpr DWORD kAnswerMs = 700;
constexpr DWORD kStopMs   = 250;

enum class Ask : int {
    Opened,     // value: 1 while a session is current
    Paused,     // value: 1 when its status is Paused
    Position,   // value: whole seconds, advanced from the snapshot while playing
    Length,     // value: whole seconds
    Option,     // arg: option id; value: the option, known: whether the application said
    Title,      // title, titleLength: "Artist - Title", or the title
    PlayPause,  // value: 1 when the session accepted
    Stop,
    Next,
    Previous,
    SetOption,  // arg: option id, arg2: on or off; value: 1 when the session accepted
};

struct Answer {
    bool current;  // a session was current
    bool known;    // Option: the application gave the value
    int value;
    wchar_t* title;  // Title: on the process heap, owned by the context until the next answer
    int titleLength;
};

// combase's calls, bound at run time: it does not exist before Windows 8.
struct Runtime {
    HMODULE module;
    msc::RoInitializeFn RoInitialize;
    msc::RoUninitializeFn RoUninitialize;
    msc::RoGetActivationFactoryFn RoGetActivationFactory;
    msc::WindowsCreateStringFn WindowsCreateString;
    msc::WindowsDeleteStringFn WindowsDeleteString;
    msc::WindowsGetStringRawBufferFn WindowsGetStringRawBuffer;
};

// The host's PlayerContext. The launch guard comes first, as player::LaunchGuarded reads it.
struct Session {
    PlayerContext guard;
    // The host's reference, the worker's and one for each completion handler still alive: the last
    // one to let go frees the record.
    volatile LONG refs;
    volatile LONG handlers;  // completion handlers still alive
    Runtime rt;
    HMODULE self;           // the worker's reference to this module
    CRITICAL_SECTION lock;  // guards the request and the answer below
    HANDLE wake;            // auto-reset: a request is waiting
    HANDLE done;            // manual-reset: the worker is free, the last request answered
    HANDLE quit;            // manual-reset: DestroyPlayer
    HANDLE thread;
    bool busy;
    LONG asked;      // the number of the last request
    LONG answered;   // the number of the request the answer belongs to
    DWORD deadline;  // GetTickCount when the worker gives up on the request
    Ask what;
    int arg, arg2;
    Answer answer;
    msc::ISessionManager* manager;  // the worker's alone; asked for again after a failure
};

// InitPlayer: the record, combase and the worker; a system without combase gets a record that
// answers "not running". Null when out of memory.
Session* Open();
// DestroyPlayer: stops the worker, at most kStopMs, and drops the host's reference.
void Close(Session* s);
void Release(Session* s);

// Runs one request, waits at most kAnswerMs. False, with nothing copied, when there is no service,
// no current session or no answer in time. `copy` runs under the lock with the answer's title.
bool Request(Session* s, Ask what, Answer* out, int arg = 0, int arg2 = 0,
             void (*copy)(const Answer&, void* sink) = nullptr, void* sink = nullptr);

}  // namespace tern
