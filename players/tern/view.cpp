// The live view: one worker per process, shared by every view, in the multithreaded apartment, that
// alone calls the service. It activates the manager (never cancelled; retried with a back-off when
// it fails), follows the current session through the service's change events and a poll, and
// publishes what it read as one snapshot under the view's lock. Readers copy the snapshot and never
// wait for the worker but for the first one; commands go to the worker through a few slots.
#include "view.h"

#include "media_session.h"

namespace tern {

namespace {

using msc::AsyncStatus;
using msc::Boolean;
using msc::PlaybackStatus;

constexpr DWORD kPollMs       = 500;   // the worker's poll, events or not
constexpr DWORD kSlowMs       = 5000;  // what an operation of a refresh may take before it is cancelled
constexpr DWORD kCommandMs    = 700;   // what the worker gives a command's operation
constexpr DWORD kKeepMs       = 3000;  // a snapshot's life past its last confirmation
constexpr DWORD kBackoffMs    = 500;   // the first wait after a failed activation, doubled to kBackoffMaxMs
constexpr DWORD kBackoffMaxMs = 30000;
constexpr DWORD kStopMs       = 250;  // what the last CloseView waits for the worker to end
// What a new session's state waits for its media properties before it is published without them,
// so that a session and its title usually appear together.
constexpr DWORD kHoldMs = 300;
// The worker's stack, a reservation: a thousand contexts or many drivers in a 32-bit host.
constexpr SIZE_T kStackBytes = SIZE_T{64} * 1024;
constexpr int kSlots         = 8;  // commands in flight at once
// At most this many units of a title are kept; the service may hand over any length.
constexpr UINT32 kTitleLimit = 1u << 20;
constexpr UINT32 kAppLimit   = 1024;

// What the change events mark for the worker.
enum Dirty : LONG { kDirtySession = 1, kDirtyState = 2, kDirtyProperties = 4 };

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

enum class SlotState : LONG { Free, Queued, Running, Done, Abandoned };

// One command between a caller and the worker. A caller that stops waiting leaves it to the worker
// (Abandoned) or takes it back while it is still queued.
struct Slot {
    SlotState state;
    Command command;
    int value;
    int result;
    bool waited;  // a caller waits for the answer
    HANDLE done;  // manual-reset: answered
};

// The session's parts the events mark, in the order of the tokens below.
enum Part : int { kPartTimeline, kPartPlayback, kPartProperties, kParts };

// The session's state as the snapshot holds it, but the texts.
struct State {
    Status status;
    UINT32 controls;
    INT64 start, end, position, updated;
    double rate;
    bool rateKnown;
    int repeat, shuffle;
};

}  // namespace

// What the views of a process share: the snapshot and the worker.
struct Hub {
    // One reference for the views together, one for the worker and one for each handler alive: the
    // last to let go frees the record.
    volatile LONG refs;
    LONG views;              // guarded by the gate below
    volatile LONG handlers;  // handler objects alive
    // A new view asks for a refresh of its own: its first reads wait for one that began after it
    // opened. `asked` counts the views opened, `served` is the last count a refresh began at.
    volatile LONG asked;
    volatile LONG served;
    volatile LONG dirty;    // Dirty bits, set by the events
    CRITICAL_SECTION lock;  // the snapshot, its texts, the confirmation and the slots
    HANDLE wake;            // auto-reset: an event or a command for the worker
    HANDLE quit;            // manual-reset: the last view closed
    HANDLE first;           // auto-reset: a refresh is done (`served` grew)
    HANDLE thread;
    DWORD workerId;
    HMODULE self;  // the worker's reference to this module
    Runtime rt;
    Snapshot snap;    // its texts point into text and app below
    wchar_t* text;    // on the process heap
    wchar_t* app;     // on the process heap
    DWORD confirmed;  // GetTickCount of the service's last answer
    Slot slots[kSlots];
    // The worker's alone.
    msc::ISessionManager* manager;
    msc::ISession* session;
    EventRegistrationToken managerToken;
    EventRegistrationToken tokens[kParts];
    bool managerRegistered;
    bool registered[kParts];
    bool serving;  // running commands: an await inside one serves nothing more
    bool reading;  // awaiting media properties: a refresh meanwhile leaves them for later
    bool holding;  // a new session's state and id wait for its properties (kHoldMs)
    DWORD holdStart;
    State held;
    wchar_t* heldApp;
    int heldAppLength;
    DWORD lastProperties;
};

// One caller's view: the shared hub and the refresh its first reads wait for.
struct View {
    Hub* hub;
    LONG ticket;
};

namespace {

// The one hub of the process and the gate that guards it and its count of views: a spin, since
// nothing of the runtime is here to initialise a lock before the first call.
Hub* g_view            = nullptr;
volatile LONG g_gate   = 0;
volatile LONG g_pinned = 0;

void Lock() {
    while (InterlockedCompareExchange(&g_gate, 1, 0) != 0) Sleep(0);
}
void Unlock() {
    InterlockedExchange(&g_gate, 0);
}

// Keeps this module loaded for the rest of the process.
void Pin() {
    if (InterlockedExchange(&g_pinned, 1) != 0) return;
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&Pin), &self);
}

void CloseEvent(HANDLE event) {
    if (event) CloseHandle(event);
}

void FreeText(wchar_t*& text) {
    if (text) HeapFree(GetProcessHeap(), 0, text);
    text = nullptr;
}

void Release(Hub* v) {
    if (InterlockedDecrement(&v->refs) != 0) return;
    CloseEvent(v->wake);
    CloseEvent(v->quit);
    CloseEvent(v->first);
    for (Slot& slot : v->slots) CloseEvent(slot.done);
    FreeText(v->text);
    FreeText(v->app);
    FreeText(v->heldApp);
    DeleteCriticalSection(&v->lock);
    HeapFree(GetProcessHeap(), 0, v);
}

// ---- Handlers ------------------------------------------------------------------------------------

// The completion handlers of the worker's operations and the delegates of the change events, one
// record for both. The service may call one on any thread. A call that comes on another thread than
// the worker's pins the module first, while the handler's reference still keeps the worker (and with
// it the module) waiting: so no instruction of this module runs on a foreign thread in a module that
// may be unloaded. Handlers called on the worker's thread alone (a stand-in that completes and
// cancels on the caller's thread) leave the module free to unload.
struct Handler;
struct CompletionVtbl {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Handler* self, REFIID iid, void** out);
    ULONG(STDMETHODCALLTYPE* AddRef)(Handler* self);
    ULONG(STDMETHODCALLTYPE* Release)(Handler* self);
    HRESULT(STDMETHODCALLTYPE* Invoke)(Handler* self, void* operation, AsyncStatus status);
};
struct EventVtbl {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Handler* self, REFIID iid, void** out);
    ULONG(STDMETHODCALLTYPE* AddRef)(Handler* self);
    ULONG(STDMETHODCALLTYPE* Release)(Handler* self);
    HRESULT(STDMETHODCALLTYPE* Invoke)(Handler* self, msc::IInspectable* sender, msc::IInspectable* args);
};
struct Handler {
    const void* lpVtbl;
    volatile LONG refs;
    const GUID* iid;  // the delegate's instance
    Hub* owner;
    HANDLE done;  // a completion's: set when called
    volatile LONG status;
    LONG marks;  // an event's Dirty bits
};

void Enter(Handler* h) {
    if (GetCurrentThreadId() != h->owner->workerId) Pin();
}

HRESULT STDMETHODCALLTYPE HandlerQueryInterface(Handler* self, REFIID iid, void** out) {
    Enter(self);
    if (msc::SameGuid(iid, *self->iid) || msc::SameGuid(iid, msc::IID_IUnknown) ||
        msc::SameGuid(iid, msc::IID_IAgileObject)) {
        *out = self;
        InterlockedIncrement(&self->refs);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE HandlerAddRef(Handler* self) {
    Enter(self);
    return static_cast<ULONG>(InterlockedIncrement(&self->refs));
}

ULONG STDMETHODCALLTYPE HandlerRelease(Handler* self) {
    Enter(self);
    LONG left = InterlockedDecrement(&self->refs);
    if (left != 0) return static_cast<ULONG>(left);
    Hub* owner = self->owner;
    CloseEvent(self->done);
    HeapFree(GetProcessHeap(), 0, self);
    InterlockedDecrement(&owner->handlers);
    Release(owner);
    return 0;
}

HRESULT STDMETHODCALLTYPE CompletionInvoke(Handler* self, void*, AsyncStatus status) {
    Enter(self);
    InterlockedExchange(&self->status, static_cast<LONG>(status));
    SetEvent(self->done);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventInvoke(Handler* self, msc::IInspectable*, msc::IInspectable*) {
    Enter(self);
    InterlockedOr(&self->owner->dirty, self->marks);
    SetEvent(self->owner->wake);
    return S_OK;
}

constexpr CompletionVtbl kCompletionVtbl = {HandlerQueryInterface, HandlerAddRef, HandlerRelease,
                                            CompletionInvoke};
constexpr EventVtbl kEventVtbl = {HandlerQueryInterface, HandlerAddRef, HandlerRelease, EventInvoke};

Handler* NewHandler(Hub* v, const GUID& iid, bool completion, LONG marks) {
    auto* h = static_cast<Handler*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Handler)));
    if (!h) return nullptr;
    if (completion) {
        h->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!h->done) {
            HeapFree(GetProcessHeap(), 0, h);
            return nullptr;
        }
        h->lpVtbl = &kCompletionVtbl;
    } else {
        h->lpVtbl = &kEventVtbl;
    }
    h->refs   = 1;
    h->iid    = &iid;
    h->owner  = v;
    h->marks  = marks;
    h->status = static_cast<LONG>(AsyncStatus::Started);
    InterlockedIncrement(&v->refs);
    InterlockedIncrement(&v->handlers);
    return h;
}

// The handler's own Release, on the worker's thread.
void Drop(Handler* h) {
    reinterpret_cast<const CompletionVtbl*>(h->lpVtbl)->Release(h);
}

// ---- The worker ----------------------------------------------------------------------------------

void RunCommands(Hub* v);
bool Refresh(Hub* v, bool properties);

// Waits for an operation until it completes, `limit` ms pass or the view closes, and takes its
// result when it completed. Meanwhile the session's state is read again on an event and every
// kPollMs, and unless a command is running commands are served, so that a slow operation neither
// holds a command up nor lets the snapshot age. One that did not complete is cancelled; either way
// it is closed and released. Every IAsyncOperation<T> has the same slots; only the type GetResults
// writes differs.
// An operation for a session (`owner`) is given up as soon as that session is no longer current.
bool Await(Hub* v, void* operation, const GUID& handlerIid, void* result, DWORD limit,
           const msc::ISession* owner = nullptr) {
    auto* op       = static_cast<msc::IAsyncOperation<void*>*>(operation);
    bool completed = false;
    Handler* h     = NewHandler(v, handlerIid, true, 0);
    if (h && SUCCEEDED(op->lpVtbl->put_Completed(
                 op, reinterpret_cast<msc::AsyncOperationCompletedHandler<void*>*>(h)))) {
        bool commands   = !v->serving;
        DWORD start     = GetTickCount();
        HANDLE events[] = {h->done, v->quit, v->wake};
        for (;;) {
            DWORD spent = GetTickCount() - start;
            if (limit != INFINITE && spent >= limit) break;
            // While a new session is held, often enough to let it go at kHoldMs.
            DWORD step = v->holding ? kHoldMs / 4 : kPollMs;
            DWORD left = limit == INFINITE ? step : limit - spent;
            DWORD wait = WaitForMultipleObjects(3, events, FALSE, left < step ? left : step);
            if (wait == WAIT_OBJECT_0) {
                completed = h->status == static_cast<LONG>(AsyncStatus::Completed) &&
                            SUCCEEDED(op->lpVtbl->GetResults(op, static_cast<void**>(result)));
                break;
            }
            if (wait == WAIT_OBJECT_0 + 1) break;
            if (commands) RunCommands(v);
            Refresh(v, false);
            if (owner && v->session != owner) break;
        }
    }
    msc::IAsyncInfo* info = nullptr;
    if (SUCCEEDED(msc::QueryInterface(op, msc::IID_IAsyncInfo, &info)) && info) {
        if (!completed) info->lpVtbl->Cancel(info);
        info->lpVtbl->Close(info);
        info->lpVtbl->Release(info);
    }
    if (h) Drop(h);
    op->lpVtbl->Release(op);
    return completed;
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

// Registers an event delegate through `add`; false when the service refused it.
template <typename I>
bool Register(Hub* v, I* source, HRESULT(STDMETHODCALLTYPE* add)(I*, msc::IUnknown*, EventRegistrationToken*),
              const GUID& iid, LONG marks, EventRegistrationToken* token) {
    Handler* h = NewHandler(v, iid, false, marks);
    if (!h) return false;
    bool ok = SUCCEEDED(add(source, reinterpret_cast<msc::IUnknown*>(h), token));
    Drop(h);
    return ok;
}

// The manager, from the class's statics, waited for as long as it takes: its activation is a remote
// call whose cold time is not known. A class that is not registered (REGDB_E_CLASSNOTREG), access
// denied or a failed operation leave no manager, and the worker tries again later.
bool Activate(Hub* v) {
    const Runtime& rt = v->rt;
    HSTRING name      = nullptr;
    if (FAILED(rt.WindowsCreateString(msc::kManagerClass, msc::kManagerClassLength, &name))) return false;
    msc::ISessionManagerStatics* statics = nullptr;
    HRESULT hr =
        rt.RoGetActivationFactory(name, msc::IID_ISessionManagerStatics, reinterpret_cast<void**>(&statics));
    rt.WindowsDeleteString(name);
    if (FAILED(hr) || !statics) return false;
    msc::IAsyncOperation<msc::ISessionManager*>* op = nullptr;
    hr                                              = statics->lpVtbl->RequestAsync(statics, &op);
    statics->lpVtbl->Release(statics);
    msc::ISessionManager* manager = nullptr;
    if (FAILED(hr) || !op ||
        !Await(v, op, msc::IID_AsyncOperationCompletedHandler_SessionManager, &manager, INFINITE) || !manager)
        return false;
    v->manager           = manager;
    v->managerRegistered = Register(v, manager, manager->lpVtbl->add_CurrentSessionChanged,
                                    msc::IID_CurrentSessionChangedHandler, kDirtySession, &v->managerToken);
    return true;
}

void Unregister(Hub* v) {
    msc::ISession* s = v->session;
    if (!s) return;
    if (v->registered[kPartTimeline])
        s->lpVtbl->remove_TimelinePropertiesChanged(s, v->tokens[kPartTimeline]);
    if (v->registered[kPartPlayback]) s->lpVtbl->remove_PlaybackInfoChanged(s, v->tokens[kPartPlayback]);
    if (v->registered[kPartProperties])
        s->lpVtbl->remove_MediaPropertiesChanged(s, v->tokens[kPartProperties]);
    for (bool& r : v->registered) r = false;
    msc::ReleaseAndClear(v->session);
}

void DropManager(Hub* v) {
    Unregister(v);
    if (v->manager && v->managerRegistered)
        v->manager->lpVtbl->remove_CurrentSessionChanged(v->manager, v->managerToken);
    v->managerRegistered = false;
    msc::ReleaseAndClear(v->manager);
}

// Follows a new current session: its events, and its parts read afresh.
void Follow(Hub* v, msc::ISession* s) {
    Unregister(v);
    v->session = s;
    v->registered[kPartTimeline] =
        Register(v, s, s->lpVtbl->add_TimelinePropertiesChanged, msc::IID_TimelinePropertiesChangedHandler,
                 kDirtyState, &v->tokens[kPartTimeline]);
    v->registered[kPartPlayback] =
        Register(v, s, s->lpVtbl->add_PlaybackInfoChanged, msc::IID_PlaybackInfoChangedHandler, kDirtyState,
                 &v->tokens[kPartPlayback]);
    v->registered[kPartProperties] =
        Register(v, s, s->lpVtbl->add_MediaPropertiesChanged, msc::IID_MediaPropertiesChangedHandler,
                 kDirtyProperties, &v->tokens[kPartProperties]);
}

bool SameObject(msc::ISession* a, msc::ISession* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    msc::IUnknown *ua = nullptr, *ub = nullptr;
    bool same = SUCCEEDED(msc::QueryInterface(a, msc::IID_IUnknown, &ua)) &&
                SUCCEEDED(msc::QueryInterface(b, msc::IID_IUnknown, &ub)) && ua == ub;
    if (ua) msc::Release(ua);
    if (ub) msc::Release(ub);
    return same;
}

// `a` - `b` (or `b` alone when `a` is empty), terminated, on the process heap; null without memory.
wchar_t* Join(const wchar_t* a, UINT32 aLength, const wchar_t* b, UINT32 bLength, int* length) {
    UINT32 total = aLength ? aLength + 3 + bLength : bLength;
    auto* text   = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (total + 1) * sizeof(wchar_t)));
    if (!text) return nullptr;
    wchar_t* end = text;
    for (UINT32 i = 0; i < aLength; ++i) *end++ = a[i];
    if (aLength) {
        *end++ = L' ';
        *end++ = L'-';
        *end++ = L' ';
    }
    for (UINT32 i = 0; i < bLength; ++i) *end++ = b[i];
    *end    = 0;
    *length = static_cast<int>(total);
    return text;
}

bool ReadState(msc::ISession* s, State* out) {
    msc::IPlaybackInfo* info = nullptr;
    if (FAILED(s->lpVtbl->GetPlaybackInfo(s, &info)) || !info) return false;
    PlaybackStatus status            = PlaybackStatus::Closed;
    bool ok                          = SUCCEEDED(info->lpVtbl->get_PlaybackStatus(info, &status));
    out->status                      = static_cast<Status>(status);
    out->controls                    = 0;
    msc::IPlaybackControls* controls = nullptr;
    if (ok && SUCCEEDED(info->lpVtbl->get_Controls(info, &controls)) && controls) {
        using Get        = HRESULT(STDMETHODCALLTYPE*)(msc::IPlaybackControls*, Boolean*);
        const Get gets[] = {controls->lpVtbl->get_IsPlayEnabled,
                            controls->lpVtbl->get_IsPauseEnabled,
                            controls->lpVtbl->get_IsStopEnabled,
                            controls->lpVtbl->get_IsRecordEnabled,
                            controls->lpVtbl->get_IsFastForwardEnabled,
                            controls->lpVtbl->get_IsRewindEnabled,
                            controls->lpVtbl->get_IsNextEnabled,
                            controls->lpVtbl->get_IsPreviousEnabled,
                            controls->lpVtbl->get_IsChannelUpEnabled,
                            controls->lpVtbl->get_IsChannelDownEnabled,
                            controls->lpVtbl->get_IsPlayPauseToggleEnabled,
                            controls->lpVtbl->get_IsShuffleEnabled,
                            controls->lpVtbl->get_IsRepeatEnabled};
        for (UINT32 bit = 0; bit < sizeof gets / sizeof gets[0]; ++bit) {
            Boolean enabled = 0;
            if (SUCCEEDED(gets[bit](controls, &enabled)) && enabled) out->controls |= 1u << bit;
        }
        controls->lpVtbl->Release(controls);
    }
    out->repeat                                = -1;
    msc::IReference<msc::AutoRepeatMode>* mode = nullptr;
    if (ok && SUCCEEDED(info->lpVtbl->get_AutoRepeatMode(info, &mode)) && mode) {
        auto value = msc::AutoRepeatMode::None;
        if (SUCCEEDED(mode->lpVtbl->get_Value(mode, &value))) out->repeat = static_cast<int>(value);
        mode->lpVtbl->Release(mode);
    }
    out->shuffle                      = -1;
    msc::IReference<Boolean>* shuffle = nullptr;
    if (ok && SUCCEEDED(info->lpVtbl->get_IsShuffleActive(info, &shuffle)) && shuffle) {
        Boolean value = 0;
        if (SUCCEEDED(shuffle->lpVtbl->get_Value(shuffle, &value))) out->shuffle = value != 0;
        shuffle->lpVtbl->Release(shuffle);
    }
    out->rate                     = 1.0;
    out->rateKnown                = false;
    msc::IReference<double>* rate = nullptr;
    if (ok && SUCCEEDED(info->lpVtbl->get_PlaybackRate(info, &rate)) && rate) {
        out->rateKnown = SUCCEEDED(rate->lpVtbl->get_Value(rate, &out->rate));
        if (!out->rateKnown) out->rate = 1.0;
        rate->lpVtbl->Release(rate);
    }
    info->lpVtbl->Release(info);
    if (!ok) return false;
    msc::ITimelineProperties* t = nullptr;
    if (FAILED(s->lpVtbl->GetTimelineProperties(s, &t)) || !t) return false;
    ok = SUCCEEDED(t->lpVtbl->get_StartTime(t, &out->start)) &&
         SUCCEEDED(t->lpVtbl->get_EndTime(t, &out->end)) &&
         SUCCEEDED(t->lpVtbl->get_Position(t, &out->position)) &&
         SUCCEEDED(t->lpVtbl->get_LastUpdatedTime(t, &out->updated));
    t->lpVtbl->Release(t);
    return ok;
}

// Publishes under the lock, and counts as the service's confirmation. `current` false: no session.
// With `replaceText` (`replaceApp`) the text (the app id) replaces the snapshot's, null clearing it;
// the old ones are freed outside the lock.
void Publish(Hub* v, bool current, const State* st, wchar_t* text, int textLength, bool replaceText,
             wchar_t* app, int appLength, bool replaceApp) {
    wchar_t* oldText = nullptr;
    wchar_t* oldApp  = nullptr;
    EnterCriticalSection(&v->lock);
    Snapshot& s  = v->snap;
    bool changed = s.current != current;
    s.current    = current;
    if (current && st) {
        changed = changed || s.status != st->status || s.controls != st->controls || s.start != st->start ||
                  s.end != st->end || s.position != st->position || s.updated != st->updated ||
                  s.rate != st->rate || s.rateKnown != st->rateKnown || s.repeat != st->repeat ||
                  s.shuffle != st->shuffle;
        s.status    = st->status;
        s.controls  = st->controls;
        s.start     = st->start;
        s.end       = st->end;
        s.position  = st->position;
        s.updated   = st->updated;
        s.rate      = st->rate;
        s.rateKnown = st->rateKnown;
        s.repeat    = st->repeat;
        s.shuffle   = st->shuffle;
    }
    if (replaceText) {
        oldText       = v->text;
        v->text       = text;
        s.title       = text;
        s.titleLength = text ? textLength : 0;
        changed       = true;
    }
    if (replaceApp) {
        oldApp      = v->app;
        v->app      = app;
        s.app       = app;
        s.appLength = app ? appLength : 0;
        changed     = true;
    }
    if (changed) ++s.generation;
    v->confirmed = GetTickCount();
    LeaveCriticalSection(&v->lock);
    if (oldText) HeapFree(GetProcessHeap(), 0, oldText);
    if (oldApp) HeapFree(GetProcessHeap(), 0, oldApp);
}

// The views that had asked when a refresh began (`asking`) have their snapshot.
void Serve(Hub* v, LONG asking) {
    if (asking > v->served) {
        InterlockedExchange(&v->served, asking);
        SetEvent(v->first);
    }
}

void PublishNone(Hub* v, LONG asking) {
    Publish(v, false, nullptr, nullptr, 0, true, nullptr, 0, true);
    Serve(v, asking);
}

// A new session's state, held no longer: published with its id and the text (null: none yet).
void Unhold(Hub* v, const State* st, wchar_t* text, int textLength) {
    v->holding = false;
    Publish(v, true, st, text, textLength, true, v->heldApp, v->heldAppLength, true);
    v->heldApp = nullptr;
}

// "Artist - Title" when both are known, else the title, published while `session` is still the
// current one; nothing when the application gave nothing in kSlowMs (the last title stays).
void ReadProperties(Hub* v, msc::ISession* session) {
    msc::IAsyncOperation<msc::IMediaProperties*>* op = nullptr;
    msc::IMediaProperties* props                     = nullptr;
    if (FAILED(session->lpVtbl->TryGetMediaPropertiesAsync(session, &op)) || !op) return;
    msc::AddRef(session);
    bool got =
        Await(v, op, msc::IID_AsyncOperationCompletedHandler_MediaProperties, &props, kSlowMs, session) &&
        props;
    bool still = got && v->session == session;
    msc::Release(session);
    if (!still) {
        if (props) props->lpVtbl->Release(props);
        return;
    }
    const Runtime& rt = v->rt;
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
    int length    = 0;
    wchar_t* text = ok ? Join(r, artistLength, t, titleLength, &length) : nullptr;
    rt.WindowsDeleteString(title);
    rt.WindowsDeleteString(artist);
    if (v->holding) Unhold(v, &v->held, text, text ? length : 0);
    else if (text) Publish(v, true, nullptr, text, length, true, nullptr, 0, false);
}

// The source application's id, on the process heap.
wchar_t* AppOf(Hub* v, msc::ISession* s, int* length) {
    HSTRING id = nullptr;
    if (FAILED(s->lpVtbl->get_SourceAppUserModelId(s, &id))) return nullptr;
    UINT32 n           = 0;
    const wchar_t* raw = v->rt.WindowsGetStringRawBuffer(id, &n);
    if (n > kAppLimit) n = kAppLimit;
    wchar_t* text = Join(nullptr, 0, raw, n, length);
    v->rt.WindowsDeleteString(id);
    return text;
}

// Whether `app` is the published session's application id.
bool SameText(Hub* v, const wchar_t* app, int length) {
    EnterCriticalSection(&v->lock);
    bool same = v->snap.current && app && v->app && v->snap.appLength == length;
    for (int i = 0; same && i < length; ++i) same = v->app[i] == app[i];
    LeaveCriticalSection(&v->lock);
    return same;
}

// One refresh: the current session and its state, and with `properties` its media properties
// too. False when the manager failed and is gone.
bool Refresh(Hub* v, bool properties) {
    LONG asking = v->asked;
    if (!v->manager) return false;
    LONG marks = InterlockedExchange(&v->dirty, 0);
    // Inside a wait for the properties, a refresh reads the state only and keeps their mark.
    if (v->reading) {
        properties = false;
        if (marks & (kDirtyProperties | kDirtySession)) InterlockedOr(&v->dirty, kDirtyProperties);
    }
    msc::ISession* s = nullptr;
    if (FAILED(v->manager->lpVtbl->GetCurrentSession(v->manager, &s))) {
        if (s) msc::Release(s);
        DropManager(v);
        PublishNone(v, asking);
        return false;
    }
    if (!s) {
        v->holding = false;
        Unregister(v);
        PublishNone(v, asking);
        return true;
    }
    bool fresh = !SameObject(s, v->session);
    if (fresh) {
        // Another object of the same application's session (the service may hand out a new one
        // for the same session) keeps the snapshot's title; its events are followed on it.
        int appLength = 0;
        wchar_t* app  = AppOf(v, s, &appLength);
        bool same     = v->session && SameText(v, app, appLength);
        Follow(v, s);
        if (same) {
            FreeText(app);
            fresh      = false;
            properties = !v->reading;
            if (v->reading) InterlockedOr(&v->dirty, kDirtyProperties);
        } else {
            FreeText(v->heldApp);
            v->heldApp       = app;
            v->heldAppLength = appLength;
            v->holding       = true;
            v->holdStart     = GetTickCount();
        }
    } else {
        msc::Release(s);
    }
    State st = {};
    if (!ReadState(v->session, &st)) {
        // A session that has gone answers as its proxy does: no session.
        v->holding = false;
        Unregister(v);
        PublishNone(v, asking);
        return true;
    }
    if (v->holding) {
        v->held = st;
        if (GetTickCount() - v->holdStart >= kHoldMs) Unhold(v, &st, nullptr, 0);
    } else {
        Publish(v, true, &st, nullptr, 0, false, nullptr, 0, false);
    }
    if (fresh && v->reading) InterlockedOr(&v->dirty, kDirtyProperties);
    if ((properties || fresh) && !v->reading) {
        v->lastProperties = GetTickCount();
        v->reading        = true;
        ReadProperties(v, v->session);
        v->reading = false;
        // Properties that did not come leave the new session without its title for now.
        if (v->holding && v->session) Unhold(v, &v->held, nullptr, 0);
    }
    if (!v->holding) Serve(v, asking);
    return true;
}

// One command's operation on `s`.
int Order(Hub* v, msc::ISession* s, Command c, int value) {
    msc::IAsyncOperation<Boolean>* op = nullptr;
    HRESULT hr                        = E_FAIL;
    switch (c) {
    case Command::PlayPause: {
        EnterCriticalSection(&v->lock);
        bool toggles = (v->snap.controls & kControlToggle) != 0;
        bool playing = v->snap.status == Status::Playing;
        LeaveCriticalSection(&v->lock);
        // Where the application offers no toggle, the status says which of the two is meant.
        hr = toggles   ? s->lpVtbl->TryTogglePlayPauseAsync(s, &op)
             : playing ? s->lpVtbl->TryPauseAsync(s, &op)
                       : s->lpVtbl->TryPlayAsync(s, &op);
        break;
    }
    case Command::Play: hr = s->lpVtbl->TryPlayAsync(s, &op); break;
    case Command::Pause: hr = s->lpVtbl->TryPauseAsync(s, &op); break;
    case Command::Stop: hr = s->lpVtbl->TryStopAsync(s, &op); break;
    case Command::Next: hr = s->lpVtbl->TrySkipNextAsync(s, &op); break;
    case Command::Previous: hr = s->lpVtbl->TrySkipPreviousAsync(s, &op); break;
    case Command::Repeat:
        if (value < 0 || value > 2) return 0;
        hr = s->lpVtbl->TryChangeAutoRepeatModeAsync(s, static_cast<msc::AutoRepeatMode>(value), &op);
        break;
    case Command::Shuffle: hr = s->lpVtbl->TryChangeShuffleActiveAsync(s, value ? 1 : 0, &op); break;
    }
    if (FAILED(hr) || !op) return 0;
    Boolean yes = 0;
    return Await(v, op, msc::IID_AsyncOperationCompletedHandler_Boolean, &yes, kCommandMs) && yes ? 1 : 0;
}

// The command on the current session: 1 when it accepted in kCommandMs.
int Run(Hub* v, Command c, int value) {
    msc::ISession* s = v->session;
    if (!s) return 0;
    msc::AddRef(s);
    int accepted = Order(v, s, c, value);
    msc::Release(s);
    return accepted;
}

// Serves the queued commands in turn, then reads the session again.
void RunCommands(Hub* v) {
    if (v->serving) return;
    v->serving = true;
    bool ran   = false;
    for (;;) {
        Slot* slot = nullptr;
        EnterCriticalSection(&v->lock);
        for (Slot& s : v->slots)
            if (s.state == SlotState::Queued) {
                slot        = &s;
                slot->state = SlotState::Running;
                break;
            }
        LeaveCriticalSection(&v->lock);
        if (!slot) break;
        int result = Run(v, slot->command, slot->value);
        ran        = true;
        EnterCriticalSection(&v->lock);
        if (slot->state == SlotState::Abandoned || !slot->waited) {
            slot->state = SlotState::Free;
        } else {
            slot->result = result;
            slot->state  = SlotState::Done;
            SetEvent(slot->done);
        }
        LeaveCriticalSection(&v->lock);
    }
    v->serving = false;
    if (ran) InterlockedOr(&v->dirty, kDirtyState);
}

// Waits `ms` or until the view closes, serving commands meanwhile; false when it closed.
bool Pause(Hub* v, DWORD ms) {
    DWORD start     = GetTickCount();
    HANDLE events[] = {v->quit, v->wake};
    for (;;) {
        DWORD spent = GetTickCount() - start;
        if (spent >= ms) return true;
        DWORD wait = WaitForMultipleObjects(2, events, FALSE, ms - spent);
        if (wait == WAIT_OBJECT_0) return false;
        if (wait == WAIT_TIMEOUT) return true;
        RunCommands(v);
        if (v->manager && (v->dirty || v->asked != v->served)) return true;
    }
}

DWORD WINAPI Worker(void* param) {
    auto* v      = static_cast<Hub*>(param);
    HMODULE self = v->self;
    // The worker's own apartment; the callers' threads are never initialised.
    HRESULT init  = v->rt.RoInitialize(msc::kRoInitMultithreaded);
    DWORD backoff = kBackoffMs;
    while (WaitForSingleObject(v->quit, 0) == WAIT_TIMEOUT) {
        // A new current session may be the same object with other properties: read them too.
        bool properties =
            (v->dirty & (kDirtyProperties | kDirtySession)) || GetTickCount() - v->lastProperties >= kPollMs;
        // A manager that cannot be had, or fails, is asked for again after a growing pause.
        LONG asking = v->asked;
        if ((!v->manager && (FAILED(init) || !Activate(v))) || !Refresh(v, properties)) {
            PublishNone(v, asking);
            if (!Pause(v, backoff)) break;
            backoff = backoff * 2 < kBackoffMaxMs ? backoff * 2 : kBackoffMaxMs;
            continue;
        }
        backoff = kBackoffMs;
        RunCommands(v);
        if (v->dirty || v->asked != v->served) continue;
        if (!Pause(v, kPollMs)) break;
    }
    DropManager(v);
    // The service lets go of the handlers as the operations end and the events are removed, maybe
    // a moment later; one it still holds keeps the module for good.
    for (int i = 0; i < 10 && v->handlers > 0; ++i) Sleep(10);
    if (v->handlers > 0) Pin();
    if (SUCCEEDED(init)) v->rt.RoUninitialize();
    FreeLibrary(v->rt.module);
    Release(v);
    // The thread's own reference to this module, let go of as the thread ends: a host may unload
    // the driver while a worker held up in the service is still on its way out.
    FreeLibraryAndExitThread(self, 0);
}

// A new view with its worker; null when any of it cannot be had. Without combase there is no
// worker, and the view reads "no session".
Hub* Create() {
    auto* v = static_cast<Hub*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Hub)));
    if (!v) return nullptr;
    v->refs         = 1;
    v->snap.repeat  = -1;
    v->snap.shuffle = -1;
    v->snap.rate    = 1.0;
    InitializeCriticalSection(&v->lock);
    v->wake  = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    v->quit  = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    v->first = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    bool ok  = v->wake && v->quit && v->first;
    for (Slot& slot : v->slots)
        ok = ok && (slot.done = CreateEventW(nullptr, TRUE, FALSE, nullptr)) != nullptr;
    if (!ok) {
        Release(v);
        return nullptr;
    }
    if (!Bind(&v->rt)) return v;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Worker),
                           &v->self)) {
        v->refs = 2;
        v->thread =
            CreateThread(nullptr, kStackBytes, Worker, v, STACK_SIZE_PARAM_IS_A_RESERVATION, &v->workerId);
        if (v->thread) return v;
        v->refs = 1;
        FreeLibrary(v->self);
    }
    FreeLibrary(v->rt.module);
    Release(v);
    return nullptr;
}

// Whether the snapshot still stands: a session current and confirmed within kKeepMs. Under the lock.
bool Live(const Hub* v) {
    return v->snap.current && GetTickCount() - v->confirmed <= kKeepMs;
}

// Waits at most `ms` for a refresh that began after the view opened; none without a worker.
void WaitFirst(const View* view, DWORD ms) {
    const Hub* v = view->hub;
    if (!ms || !v->thread || v->served >= view->ticket) return;
    DWORD start = GetTickCount();
    while (v->served < view->ticket) {
        DWORD spent = GetTickCount() - start;
        if (spent >= ms) break;
        // `first` wakes one waiter; the others look again soon.
        DWORD left = ms - spent;
        WaitForSingleObject(v->first, left < 5 ? left : 5);
    }
}

}  // namespace

View* OpenView() {
    auto* view = static_cast<View*>(HeapAlloc(GetProcessHeap(), 0, sizeof(View)));
    if (!view) return nullptr;
    Lock();
    Hub* v = g_view;
    if (!v) v = g_view = Create();
    if (v) {
        ++v->views;
        view->hub    = v;
        view->ticket = InterlockedIncrement(&v->asked);
    }
    Unlock();
    if (!v) {
        HeapFree(GetProcessHeap(), 0, view);
        return nullptr;
    }
    if (v->thread) SetEvent(v->wake);
    return view;
}

void CloseView(View* view) {
    if (!view) return;
    Hub* v = view->hub;
    HeapFree(GetProcessHeap(), 0, view);
    Lock();
    bool last = --v->views == 0;
    if (last) g_view = nullptr;
    Unlock();
    if (!last) return;
    if (v->thread) {
        SetEvent(v->quit);
        WaitForSingleObject(v->thread, kStopMs);
        CloseHandle(v->thread);
        v->thread = nullptr;
    }
    Release(v);
}

void Read(View* view, void (*reader)(const Snapshot& s, void* sink), void* sink, DWORD firstMs) {
    if (!view) {
        Snapshot none = {};
        none.repeat = none.shuffle = -1;
        reader(none, sink);
        return;
    }
    WaitFirst(view, firstMs);
    Hub* v = view->hub;
    EnterCriticalSection(&v->lock);
    Snapshot s = v->snap;
    s.current  = Live(v);
    reader(s, sink);
    LeaveCriticalSection(&v->lock);
}

int PositionSeconds(const Snapshot& s, INT64 now) {
    double length = static_cast<double>(s.end) - static_cast<double>(s.start);
    if (!(length > 0)) length = 0;
    double at = static_cast<double>(s.position) - static_cast<double>(s.start);
    // A snapshot without its time (0) is not advanced; nor is one from the future.
    if (s.status == Status::Playing && s.updated > 0 && now > s.updated)
        at += static_cast<double>(now - s.updated) * (s.rateKnown ? s.rate : 1.0);
    if (at > length) at = length;
    double seconds = at / 1e7;
    if (!(seconds > 0)) return 0;
    return seconds >= 2147483647.0 ? 0x7FFFFFFF : static_cast<int>(seconds);
}

int LengthSeconds(const Snapshot& s) {
    double seconds = (static_cast<double>(s.end) - static_cast<double>(s.start)) / 1e7;
    if (!(seconds > 0)) return 0;
    return seconds >= 2147483647.0 ? 0x7FFFFFFF : static_cast<int>(seconds);
}

int Send(View* view, Command c, int value, DWORD waitMs) {
    if (!view || !view->hub->thread) return 0;
    WaitFirst(view, waitMs);
    Hub* v     = view->hub;
    Slot* slot = nullptr;
    EnterCriticalSection(&v->lock);
    // Without a session there is nothing to ask.
    if (Live(v))
        for (Slot& s : v->slots)
            if (s.state == SlotState::Free) {
                slot          = &s;
                slot->state   = SlotState::Queued;
                slot->command = c;
                slot->value   = value;
                slot->waited  = waitMs != 0;
                ResetEvent(slot->done);
                break;
            }
    LeaveCriticalSection(&v->lock);
    if (!slot) return 0;
    SetEvent(v->wake);
    if (!waitMs) return 1;
    WaitForSingleObject(slot->done, waitMs);
    EnterCriticalSection(&v->lock);
    int result = 0;
    if (slot->state == SlotState::Done) {
        result      = slot->result;
        slot->state = SlotState::Free;
    } else if (slot->state == SlotState::Queued) {
        slot->state = SlotState::Free;
    } else {
        slot->state = SlotState::Abandoned;
    }
    LeaveCriticalSection(&v->lock);
    return result;
}

}  // namespace tern
