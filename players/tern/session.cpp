// The worker of a context: binds combase, keeps the session manager, runs the exports' requests
// against the service and waits for its asynchronous operations within the request's deadline.
#include "session.h"

namespace tern {

namespace {

using msc::AsyncStatus;
using msc::Boolean;
using msc::PlaybackStatus;

// At most this many units of a title are kept; the service may hand over any length.
constexpr UINT32 kTitleLimit = 1u << 20;

// An agile completion handler: called on whatever thread completes the operation, it only records
// the status and sets its own event. It owns that event and holds a reference to the record, so a
// completion that arrives after the worker gave up on the operation touches nothing freed.
struct Completion;
struct CompletionVtbl {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Completion* self, REFIID iid, void** out);
    ULONG(STDMETHODCALLTYPE* AddRef)(Completion* self);
    ULONG(STDMETHODCALLTYPE* Release)(Completion* self);
    HRESULT(STDMETHODCALLTYPE* Invoke)(Completion* self, void* operation, AsyncStatus status);
};
struct Completion {
    const CompletionVtbl* lpVtbl;
    volatile LONG refs;
    const GUID* iid;  // AsyncOperationCompletedHandler<T> of the operation it was made for
    Session* owner;
    HANDLE done;
    volatile LONG status;
};

// Keeps this module loaded for the rest of the process: the last resort when a handler that the
// service still holds may run this module's code after the host has unloaded it.
void Pin() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&Pin), &self);
}

HRESULT STDMETHODCALLTYPE CompletionQueryInterface(Completion* self, REFIID iid, void** out) {
    if (msc::SameGuid(iid, *self->iid) || msc::SameGuid(iid, msc::IID_IUnknown) ||
        msc::SameGuid(iid, msc::IID_IAgileObject)) {
        *out = self;
        InterlockedIncrement(&self->refs);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CompletionAddRef(Completion* self) {
    return static_cast<ULONG>(InterlockedIncrement(&self->refs));
}

ULONG STDMETHODCALLTYPE CompletionRelease(Completion* self) {
    LONG left = InterlockedDecrement(&self->refs);
    if (left != 0) return static_cast<ULONG>(left);
    Session* owner = self->owner;
    CloseHandle(self->done);
    HeapFree(GetProcessHeap(), 0, self);
    InterlockedDecrement(&owner->handlers);
    Release(owner);
    return 0;
}

HRESULT STDMETHODCALLTYPE CompletionInvoke(Completion* self, void*, AsyncStatus status) {
    InterlockedExchange(&self->status, static_cast<LONG>(status));
    SetEvent(self->done);
    return S_OK;
}

constexpr CompletionVtbl kCompletionVtbl = {CompletionQueryInterface, CompletionAddRef, CompletionRelease,
                                            CompletionInvoke};

Completion* NewCompletion(Session* s, const GUID& iid) {
    auto* c = static_cast<Completion*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Completion)));
    if (!c) return nullptr;
    c->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!c->done) {
        HeapFree(GetProcessHeap(), 0, c);
        return nullptr;
    }
    c->lpVtbl = &kCompletionVtbl;
    c->refs   = 1;
    c->iid    = &iid;
    c->owner  = s;
    c->status = static_cast<LONG>(AsyncStatus::Started);
    InterlockedIncrement(&s->refs);
    InterlockedIncrement(&s->handlers);
    return c;
}

// What is left of the request's time, in milliseconds.
DWORD Remaining(const Session* s) {
    auto left = static_cast<LONG>(s->deadline - GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

// Waits for an operation until the request's deadline or DestroyPlayer, and takes its result when
// it completed. One that did not complete in time is cancelled; either way it is closed and
// released. Every IAsyncOperation<T> has the same slots; only the type GetResults writes differs.
bool Await(Session* s, void* operation, const GUID& handlerIid, void* result) {
    auto* op       = static_cast<msc::IAsyncOperation<void*>*>(operation);
    bool completed = false;
    Completion* c  = NewCompletion(s, handlerIid);
    if (c && SUCCEEDED(op->lpVtbl->put_Completed(
                 op, reinterpret_cast<msc::AsyncOperationCompletedHandler<void*>*>(c)))) {
        HANDLE events[] = {c->done, s->quit};
        completed       = WaitForMultipleObjects(2, events, FALSE, Remaining(s)) == WAIT_OBJECT_0 &&
                    c->status == static_cast<LONG>(AsyncStatus::Completed) &&
                    SUCCEEDED(op->lpVtbl->GetResults(op, static_cast<void**>(result)));
    }
    msc::IAsyncInfo* info = nullptr;
    if (SUCCEEDED(msc::QueryInterface(op, msc::IID_IAsyncInfo, &info)) && info) {
        if (!completed) info->lpVtbl->Cancel(info);
        info->lpVtbl->Close(info);
        info->lpVtbl->Release(info);
    }
    if (c) c->lpVtbl->Release(c);
    op->lpVtbl->Release(op);
    return completed;
}

// An IAsyncOperation<boolean> that the session started: true when it completed in time with true.
bool Accepted(Session* s, HRESULT started, msc::IAsyncOperation<Boolean>* op) {
    if (FAILED(started) || !op) return false;
    Boolean yes = 0;
    return Await(s, op, msc::IID_AsyncOperationCompletedHandler_Boolean, &yes) && yes;
}

template <typename F>
F Bound(HMODULE module, const char* name) {
    // Through void (*)(), the one cast between function types that GCC takes without a warning.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// combase from the system directory only; absent before Windows 8, and then there is no service.
bool Bind(Runtime* rt) {
    rt->module = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!rt->module) return false;
    rt->RoInitialize           = Bound<msc::RoInitializeFn>(rt->module, "RoInitialize");
    rt->RoUninitialize         = Bound<msc::RoUninitializeFn>(rt->module, "RoUninitialize");
    rt->RoGetActivationFactory = Bound<msc::RoGetActivationFactoryFn>(rt->module, "RoGetActivationFactory");
    rt->WindowsCreateString    = Bound<msc::WindowsCreateStringFn>(rt->module, "WindowsCreateString");
    rt->WindowsDeleteString    = Bound<msc::WindowsDeleteStringFn>(rt->module, "WindowsDeleteString");
    rt->WindowsGetStringRawBuffer =
        Bound<msc::WindowsGetStringRawBufferFn>(rt->module, "WindowsGetStringRawBuffer");
    if (rt->RoInitialize && rt->RoUninitialize && rt->RoGetActivationFactory && rt->WindowsCreateString &&
        rt->WindowsDeleteString && rt->WindowsGetStringRawBuffer)
        return true;
    FreeLibrary(rt->module);
    rt->module = nullptr;
    return false;
}

// The manager, from the class's statics. A class that is not registered (REGDB_E_CLASSNOTREG) is a
// system without the service: no manager, no session.
msc::ISessionManager* RequestManager(Session* s) {
    const Runtime& rt = s->rt;
    HSTRING name      = nullptr;
    if (FAILED(rt.WindowsCreateString(msc::kManagerClass, msc::kManagerClassLength, &name))) return nullptr;
    msc::ISessionManagerStatics* statics = nullptr;
    HRESULT hr =
        rt.RoGetActivationFactory(name, msc::IID_ISessionManagerStatics, reinterpret_cast<void**>(&statics));
    rt.WindowsDeleteString(name);
    if (FAILED(hr) || !statics) return nullptr;
    msc::IAsyncOperation<msc::ISessionManager*>* op = nullptr;
    hr                                              = statics->lpVtbl->RequestAsync(statics, &op);
    statics->lpVtbl->Release(statics);
    msc::ISessionManager* manager = nullptr;
    if (SUCCEEDED(hr) && op &&
        !Await(s, op, msc::IID_AsyncOperationCompletedHandler_SessionManager, &manager))
        manager = nullptr;
    return manager;
}

// The current session, or null. The manager is kept between requests; one that fails is dropped
// and asked for anew at the next request.
msc::ISession* Current(Session* s) {
    if (!s->manager) s->manager = RequestManager(s);
    if (!s->manager) return nullptr;
    msc::ISession* session = nullptr;
    if (FAILED(s->manager->lpVtbl->GetCurrentSession(s->manager, &session))) {
        msc::ReleaseAndClear(s->manager);
        return nullptr;
    }
    return session;
}

// The playback info's status and, when asked for, its controls' toggle flag.
bool StatusOf(msc::ISession* session, PlaybackStatus* status, bool* toggles = nullptr) {
    msc::IPlaybackInfo* info = nullptr;
    if (FAILED(session->lpVtbl->GetPlaybackInfo(session, &info)) || !info) return false;
    bool ok = SUCCEEDED(info->lpVtbl->get_PlaybackStatus(info, status));
    if (ok && toggles) {
        *toggles                         = false;
        msc::IPlaybackControls* controls = nullptr;
        if (SUCCEEDED(info->lpVtbl->get_Controls(info, &controls)) && controls) {
            Boolean enabled = 0;
            *toggles =
                SUCCEEDED(controls->lpVtbl->get_IsPlayPauseToggleEnabled(controls, &enabled)) && enabled;
            controls->lpVtbl->Release(controls);
        }
    }
    info->lpVtbl->Release(info);
    return ok;
}

// Repeat (not None) or shuffle, and whether the application said: a null IReference is unknown.
bool OptionOf(msc::ISession* session, int option, Answer* a) {
    msc::IPlaybackInfo* info = nullptr;
    if (FAILED(session->lpVtbl->GetPlaybackInfo(session, &info)) || !info) return false;
    bool ok = false;
    if (option == PLAYER_OPTION_REPEAT) {
        msc::IReference<msc::AutoRepeatMode>* mode = nullptr;
        ok                                         = SUCCEEDED(info->lpVtbl->get_AutoRepeatMode(info, &mode));
        if (ok && mode) {
            auto value = msc::AutoRepeatMode::None;
            a->known   = SUCCEEDED(mode->lpVtbl->get_Value(mode, &value));
            a->value   = value != msc::AutoRepeatMode::None;
            mode->lpVtbl->Release(mode);
        }
    } else {
        msc::IReference<Boolean>* shuffle = nullptr;
        ok                                = SUCCEEDED(info->lpVtbl->get_IsShuffleActive(info, &shuffle));
        if (ok && shuffle) {
            Boolean value = 0;
            a->known      = SUCCEEDED(shuffle->lpVtbl->get_Value(shuffle, &value));
            a->value      = value != 0;
            shuffle->lpVtbl->Release(shuffle);
        }
    }
    info->lpVtbl->Release(info);
    return ok;
}

// The playback rate, 1.0 when the application did not say.
double RateOf(msc::ISession* session) {
    double rate              = 1.0;
    msc::IPlaybackInfo* info = nullptr;
    if (FAILED(session->lpVtbl->GetPlaybackInfo(session, &info)) || !info) return rate;
    msc::IReference<double>* value = nullptr;
    if (SUCCEEDED(info->lpVtbl->get_PlaybackRate(info, &value)) && value) {
        if (FAILED(value->lpVtbl->get_Value(value, &rate))) rate = 1.0;
        value->lpVtbl->Release(value);
    }
    info->lpVtbl->Release(info);
    return rate;
}

// Whole seconds of a count of 100 ns ticks, 0 for none or fewer.
int Seconds(double ticks) {
    double seconds = ticks / static_cast<double>(msc::kTicksPerSecond);
    if (!(seconds > 0)) return 0;
    return seconds >= 2147483647.0 ? 0x7FFFFFFF : static_cast<int>(seconds);
}

msc::Ticks Now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return static_cast<msc::Ticks>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Length, or with `position` the position: the snapshot advanced by the time since it was taken
// at the session's rate while it plays, within 0..length.
bool TimelineOf(msc::ISession* session, bool position, int* seconds) {
    msc::ITimelineProperties* t = nullptr;
    if (FAILED(session->lpVtbl->GetTimelineProperties(session, &t)) || !t) return false;
    msc::Ticks start = 0, end = 0, at = 0, updated = 0;
    bool ok = SUCCEEDED(t->lpVtbl->get_StartTime(t, &start)) && SUCCEEDED(t->lpVtbl->get_EndTime(t, &end)) &&
              SUCCEEDED(t->lpVtbl->get_Position(t, &at)) &&
              SUCCEEDED(t->lpVtbl->get_LastUpdatedTime(t, &updated));
    t->lpVtbl->Release(t);
    if (!ok) return false;
    double length = static_cast<double>(end) - static_cast<double>(start);
    if (!(length > 0)) length = 0;
    if (!position) {
        *seconds = Seconds(length);
        return true;
    }
    double now           = static_cast<double>(at);
    PlaybackStatus state = PlaybackStatus::Closed;
    // A snapshot without its time (0) is not advanced; nor is one from the future.
    if (StatusOf(session, &state) && state == PlaybackStatus::Playing && updated > 0) {
        msc::Ticks elapsed = Now() - updated;
        if (elapsed > 0) now += static_cast<double>(elapsed) * RateOf(session);
    }
    if (now > length) now = length;
    *seconds = Seconds(now);
    return true;
}

void Copy(wchar_t* to, const wchar_t* from, UINT32 count) {
    for (UINT32 i = 0; i < count; ++i) to[i] = from[i];
}

// "Artist - Title" when both are known, else the title, on the process heap.
bool TitleOf(Session* s, msc::ISession* session, Answer* a) {
    msc::IAsyncOperation<msc::IMediaProperties*>* op = nullptr;
    msc::IMediaProperties* props                     = nullptr;
    if (FAILED(session->lpVtbl->TryGetMediaPropertiesAsync(session, &op)) || !op) return false;
    if (!Await(s, op, msc::IID_AsyncOperationCompletedHandler_MediaProperties, &props) || !props)
        return false;
    const Runtime& rt = s->rt;
    HSTRING title = nullptr, artist = nullptr;
    bool ok = SUCCEEDED(props->lpVtbl->get_Title(props, &title)) &&
              SUCCEEDED(props->lpVtbl->get_Artist(props, &artist));
    props->lpVtbl->Release(props);
    UINT32 titleLength = 0, artistLength = 0;
    const wchar_t* t = rt.WindowsGetStringRawBuffer(title, &titleLength);
    const wchar_t* r = rt.WindowsGetStringRawBuffer(artist, &artistLength);
    if (titleLength > kTitleLimit) titleLength = kTitleLimit;
    if (artistLength > kTitleLimit) artistLength = kTitleLimit;
    if (!titleLength) artistLength = 0;
    UINT32 length = artistLength ? artistLength + 3 + titleLength : titleLength;
    auto* text =
        ok ? static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(wchar_t))) : nullptr;
    if (text) {
        wchar_t* end = text;
        if (artistLength) {
            Copy(end, r, artistLength);
            end += artistLength;
            Copy(end, L" - ", 3);
            end += 3;
        }
        Copy(end, t, titleLength);
        end[titleLength] = 0;
        a->title         = text;
        a->titleLength   = static_cast<int>(length);
    }
    rt.WindowsDeleteString(title);
    rt.WindowsDeleteString(artist);
    return ok;
}

bool Command(Session* s, msc::ISession* session, Ask what, int arg, int arg2, Answer* a) {
    msc::IAsyncOperation<Boolean>* op = nullptr;
    HRESULT hr                        = E_FAIL;
    switch (what) {
    case Ask::PlayPause: {
        PlaybackStatus state = PlaybackStatus::Closed;
        bool toggles         = false;
        if (!StatusOf(session, &state, &toggles)) return false;
        // Where the application offers no toggle, the status says which of the two is meant.
        hr = toggles                            ? session->lpVtbl->TryTogglePlayPauseAsync(session, &op)
             : state == PlaybackStatus::Playing ? session->lpVtbl->TryPauseAsync(session, &op)
                                                : session->lpVtbl->TryPlayAsync(session, &op);
        break;
    }
    case Ask::Stop: hr = session->lpVtbl->TryStopAsync(session, &op); break;
    case Ask::Next: hr = session->lpVtbl->TrySkipNextAsync(session, &op); break;
    case Ask::Previous: hr = session->lpVtbl->TrySkipPreviousAsync(session, &op); break;
    default:
        // Repeat on is the whole list's: the one repeat the hosts know is the player's repeat
        // of its playlist, as in every other driver; Track would be repeat-one.
        hr = arg == PLAYER_OPTION_REPEAT
                 ? session->lpVtbl->TryChangeAutoRepeatModeAsync(
                       session, arg2 ? msc::AutoRepeatMode::List : msc::AutoRepeatMode::None, &op)
                 : session->lpVtbl->TryChangeShuffleActiveAsync(session, arg2 ? 1 : 0, &op);
        break;
    }
    a->value = Accepted(s, hr, op) ? 1 : 0;
    return true;
}

// One request against the current session. Anything that fails on the way, a session that
// vanished included, answers as no session.
void Serve(Session* s, Ask what, int arg, int arg2, Answer* a) {
    msc::ISession* session = Current(s);
    if (!session) return;
    bool ok              = true;
    PlaybackStatus state = PlaybackStatus::Closed;
    switch (what) {
    case Ask::Opened: a->value = 1; break;
    case Ask::Paused:
        ok       = StatusOf(session, &state);
        a->value = state == PlaybackStatus::Paused;
        break;
    case Ask::Position: ok = TimelineOf(session, true, &a->value); break;
    case Ask::Length: ok = TimelineOf(session, false, &a->value); break;
    case Ask::Option: ok = OptionOf(session, arg, a); break;
    case Ask::Title: ok = TitleOf(s, session, a); break;
    default: ok = Command(s, session, what, arg, arg2, a); break;
    }
    session->lpVtbl->Release(session);
    a->current = ok;
}

void FreeTitle(Answer* a) {
    if (a->title) HeapFree(GetProcessHeap(), 0, a->title);
    a->title       = nullptr;
    a->titleLength = 0;
}

DWORD WINAPI Worker(void* param) {
    auto* s      = static_cast<Session*>(param);
    HMODULE self = s->self;
    // The worker's own apartment; the callers' threads are never initialised.
    HRESULT init    = s->rt.RoInitialize(msc::kRoInitMultithreaded);
    HANDLE events[] = {s->quit, s->wake};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        EnterCriticalSection(&s->lock);
        Ask what    = s->what;
        int arg     = s->arg;
        int arg2    = s->arg2;
        LONG number = s->asked;
        LeaveCriticalSection(&s->lock);
        Answer a = {};
        if (SUCCEEDED(init)) Serve(s, what, arg, arg2, &a);
        EnterCriticalSection(&s->lock);
        FreeTitle(&s->answer);
        s->answer   = a;
        s->answered = number;
        s->busy     = false;
        SetEvent(s->done);
        LeaveCriticalSection(&s->lock);
    }
    msc::ReleaseAndClear(s->manager);
    // Cancelled operations may let go of their handlers a moment later.
    for (int i = 0; i < 10 && s->handlers > 0; ++i) Sleep(10);
    if (s->handlers > 0) Pin();
    if (SUCCEEDED(init)) s->rt.RoUninitialize();
    FreeLibrary(s->rt.module);
    Release(s);
    // The thread's own reference to this module, let go of as the thread ends: a host may unload
    // the driver while a worker stuck in the service is still on its way out.
    FreeLibraryAndExitThread(self, 0);
}

void Start(Session* s) {
    s->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    s->done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    s->quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (s->wake && s->done && s->quit &&
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Worker),
                           &s->self)) {
        s->refs   = 2;
        s->thread = CreateThread(nullptr, 0, Worker, s, 0, nullptr);
        if (s->thread) return;
        s->refs = 1;
        FreeLibrary(s->self);
    }
    // No worker: nothing calls combase, and every request answers "not running".
    FreeLibrary(s->rt.module);
}

void CloseEvent(HANDLE event) {
    if (event) CloseHandle(event);
}

}  // namespace

Session* Open() {
    auto* s = static_cast<Session*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Session)));
    if (!s) return nullptr;
    s->refs = 1;
    InitializeCriticalSection(&s->lock);
    if (Bind(&s->rt)) Start(s);
    return s;
}

void Close(Session* s) {
    if (s->thread) {
        SetEvent(s->quit);
        WaitForSingleObject(s->thread, kStopMs);
        CloseHandle(s->thread);
        s->thread = nullptr;
    }
    Release(s);
}

void Release(Session* s) {
    if (InterlockedDecrement(&s->refs) != 0) return;
    CloseEvent(s->wake);
    CloseEvent(s->done);
    CloseEvent(s->quit);
    FreeTitle(&s->answer);
    DeleteCriticalSection(&s->lock);
    HeapFree(GetProcessHeap(), 0, s);
}

bool Request(Session* s, Ask what, Answer* out, int arg, int arg2, void (*copy)(const Answer&, void*),
             void* sink) {
    if (!s || !s->thread) return false;
    DWORD start = GetTickCount();
    EnterCriticalSection(&s->lock);
    // A request abandoned earlier may still hold the worker until its own deadline.
    while (s->busy) {
        LeaveCriticalSection(&s->lock);
        DWORD spent = GetTickCount() - start;
        if (spent >= kAnswerMs) return false;
        WaitForSingleObject(s->done, kAnswerMs - spent);
        EnterCriticalSection(&s->lock);
    }
    LONG number = ++s->asked;
    s->what     = what;
    s->arg      = arg;
    s->arg2     = arg2;
    s->busy     = true;
    s->deadline = start + kAnswerMs;
    ResetEvent(s->done);
    LeaveCriticalSection(&s->lock);
    SetEvent(s->wake);
    DWORD spent = GetTickCount() - start;
    if (spent < kAnswerMs) WaitForSingleObject(s->done, kAnswerMs - spent);
    EnterCriticalSection(&s->lock);
    bool ok = s->answered == number && s->answer.current;
    if (ok) {
        out->current     = true;
        out->known       = s->answer.known;
        out->value       = s->answer.value;
        out->title       = nullptr;
        out->titleLength = 0;
        if (copy) copy(s->answer, sink);
    }
    LeaveCriticalSection(&s->lock);
    return ok;
}

}  // namespace tern
