// sessionstand: a stand-in of Windows' system media session service for the tests and the demo under
// Wine, which has none. Wine's RoGetActivationFactory loads it by the class's DllPath and calls
// DllGetActivationFactory. It serves the simulated session player (simplayer --player tern), which
// it finds and reads through testkit/session_protocol.h, and answers as that player's script says:
// at once, late, never, with an error, or from a session that has gone.
//
// Every object is agile and free-threaded (interlocked counts, locked state). An operation that
// completes later does so on a short-lived thread of its own; it lets go of the client's handler as
// soon as the handler has been called or the operation cancelled, so that nothing here calls into
// a client that has cancelled and gone.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "media_session.h"
#include "session_protocol.h"

namespace {

using msc::AsyncStatus;
using msc::Boolean;
using msc::SameGuid;

// The Windows Runtime's errors that these objects give; mingw-w64's winerror.h lacks them.
constexpr HRESULT kBounds = static_cast<HRESULT>(0x8000000B);
// What Close gives while the operation is still running.
constexpr HRESULT kIllegalStateChange = static_cast<HRESULT>(0x8000000D);
// What GetResults gives before a result is there, after a cancellation, and once the operation is
// closed.
constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);
// What PutCompleted gives for a second handler: an operation takes one in its life, even when the
// first has already been called.
constexpr HRESULT kIllegalDelegateAssignment = static_cast<HRESULT>(0x80000018);

// How long a command waits for the player's window to answer. Running out of it makes the command
// refused, not failed: the operation still completes, with false.
constexpr DWORD kCommandTimeoutMs = 2000;

// combase's string calls, bound once the first factory is asked for (combase is loaded by then).
msc::WindowsCreateStringFn g_createString = nullptr;
msc::WindowsDeleteStringFn g_deleteString = nullptr;
msc::WindowsGetStringRawBufferFn g_stringBuffer = nullptr;
// Numbers both the operations and the event registrations, so an id and a token differ until the
// counter wraps. It starts at 1, which keeps 0 from being the first token a client sees.
std::atomic<UINT32> g_nextId{1};

// The step through void* lets one function pointer type be cast to another without the compiler's
// warning on mismatched function types. A name that the module lacks gives null, which BindCombase
// checks for.
template <class F>
F Bind(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Once, before any object exists; callers on other threads wait for it.
bool BindCombase() {
    // The language runs a local static's initializer once and makes other threads wait for it. The
    // outcome is kept either way: after a failure later calls give false without trying again.
    static const bool bound = [] {
        HMODULE combase = GetModuleHandleW(L"combase.dll");
        // GetModuleHandleW takes no reference and LoadLibraryW does. Neither is given back,
        // because the three pointers are used for as long as objects are served.
        if (!combase) combase = LoadLibraryW(L"combase.dll");
        if (!combase) return false;
        g_createString = Bind<msc::WindowsCreateStringFn>(combase, "WindowsCreateString");
        g_deleteString = Bind<msc::WindowsDeleteStringFn>(combase, "WindowsDeleteString");
        g_stringBuffer = Bind<msc::WindowsGetStringRawBufferFn>(combase, "WindowsGetStringRawBuffer");
        return g_createString && g_deleteString && g_stringBuffer;
    }();
    return bound;
}

// A text of the session as an HSTRING; a null text is the null HSTRING.
HRESULT MakeString(const wchar_t* text, size_t length, HSTRING* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An empty text takes this way too: the Windows Runtime has no separate empty string, and a
    // null HSTRING reads as one of length 0.
    if (!text || !length) return S_OK;
    return g_createString(text, static_cast<UINT32>(length), out);
}
HRESULT MakeString(const std::wstring& text, bool isNull, HSTRING* out) {
    return MakeString(isNull ? nullptr : text.data(), text.size(), out);
}

// ---- The simulated player's state --------------------------------------------------------------

struct Snapshot {
    // Tells one player from the next: a session belongs to a window, and another window means
    // another session.
    HWND window = nullptr;
    sim::SessionState fixed{};  // the fields before the texts; the texts are below
    std::wstring title, artist;
    // Kept apart from an empty text although MakeString gives the null HSTRING for both: a change
    // between null and empty still raises the properties event in Watch.
    bool titleNull = false, artistNull = false;
};

// The player's published state, or false when no player runs (or it died writing).
bool ReadState(Snapshot& out) {
    out.window = FindWindowA(sim::kSessionClass, nullptr);
    if (!out.window) return false;
    HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, sim::kSessionSection);
    if (!section) return false;
    const auto* state = static_cast<const sim::SessionState*>(
        MapViewOfFile(section, FILE_MAP_READ, 0, 0, sizeof(sim::SessionState)));
    bool ok = false;
    if (state) {
        // The writer makes the sequence odd while it writes and even again when done. The first 10
        // tries just yield and the other 190 sleep 1 ms, so a player that died in the middle of a
        // write costs a bounded wait and then gives false.
        for (int attempt = 0; attempt < 200 && !ok; ++attempt) {
            LONG before = state->sequence;
            // Keeps the reads of the fields after the first read of the sequence; the barrier
            // below the copies keeps them before the second. Without both, a torn copy could pass
            // the comparison.
            MemoryBarrier();
            if (before & 1) {
                Sleep(attempt < 10 ? 0 : 1);
                continue;
            }
            // Stops at the title, so the text arrays in out.fixed are not filled. The texts are
            // copied below by their lengths.
            CopyMemory(&out.fixed, state, offsetof(sim::SessionState, title));
            INT32 titleLength = state->titleLength, artistLength = state->artistLength;
            out.titleNull = titleLength < 0;
            out.artistNull = artistLength < 0;
            // The lengths may come from a half-finished write, as the sequence is compared again
            // after the copies. They are therefore brought into range before they are used: -1
            // means a null text and copies nothing, and an artist length of 300 becomes 0 while
            // 256 is still taken.
            if (titleLength < 0 || titleLength > static_cast<INT32>(sim::kSessionTextMax)) titleLength = 0;
            if (artistLength < 0 || artistLength > 256) artistLength = 0;
            out.title.assign(state->title, titleLength);
            out.artist.assign(state->artist, artistLength);
            MemoryBarrier();
            // Equal counts mean that no write came between: 6 and 6 are accepted, while 6 and then
            // 8 send the loop round to read it all again.
            ok = state->sequence == before;
        }
        UnmapViewOfFile(state);
    }
    CloseHandle(section);
    return ok;
}

INT64 FileTimeNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return static_cast<INT64>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Whether the script's silence is on now.
bool Silent(const Snapshot& s) {
    INT64 now = FileTimeNow();
    // The start belongs to the silence and the end does not. An end of 0 means that the script has
    // no silence.
    return s.fixed.silenceEnd && now >= s.fixed.silenceStart && now < s.fixed.silenceEnd;
}

// The synchronous calls of a slow service, and of a silent one: held until the silence ends.
void Block(const Snapshot& s) {
    // The fixed delay comes first and the silence is tested against the time after it, so a
    // silence that begins during the delay is kept as well.
    if (s.fixed.blockMs) Sleep(s.fixed.blockMs);
    if (Silent(s)) Sleep(static_cast<DWORD>((s.fixed.silenceEnd - FileTimeNow()) / 10000 + 1));
}

// ---- Objects -----------------------------------------------------------------------------------

// IUnknown and IInspectable for an object T whose first member is its interface I, answering
// T::kIid, IAgileObject and whatever T::Other gives.
template <class T, class I>
struct Inspectable {
    // The cast holds because T's first member is iface, so both have the same address. A member
    // placed before iface, or a virtual function in T, would break every method that goes through
    // Self.
    static T* Self(I* p) { return reinterpret_cast<T*>(p); }
    static HRESULT STDMETHODCALLTYPE QueryInterface(I* p, REFIID iid, void** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        // One pointer answers all four of these, since an IInspectable interface begins with
        // IUnknown's slots and IAgileObject adds none of its own.
        if (SameGuid(iid, msc::IID_IUnknown) || SameGuid(iid, msc::IID_IInspectable) ||
            SameGuid(iid, msc::IID_IAgileObject) || SameGuid(iid, T::kIid))
            *out = p;
        else if constexpr (requires(T * t) { t->Other(iid); }) *out = Self(p)->Other(iid);
        if (!*out) return E_NOINTERFACE;
        // Counting on p is right even when *out points to another part of the object, because the
        // parts share the one counter in refs.
        AddRef(p);
        return S_OK;
    }
    static ULONG STDMETHODCALLTYPE AddRef(I* p) { return static_cast<ULONG>(++Self(p)->refs); }
    static ULONG STDMETHODCALLTYPE Release(I* p) {
        // n is the result of this thread's own decrement, so exactly one caller sees 0 and
        // deletes. The object may be gone from here on, even when n is not 0, which is why the
        // return value comes from n and not from refs.
        LONG n = --Self(p)->refs;
        if (n == 0) delete Self(p);
        return static_cast<ULONG>(n);
    }
    // Reports an empty list with success. Clients learn what an object offers through
    // QueryInterface.
    static HRESULT STDMETHODCALLTYPE GetIids(I* /*p*/, ULONG* count, IID** iids) {
        if (!count || !iids) return E_POINTER;
        *count = 0;
        *iids = nullptr;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE GetRuntimeClassName(I* /*p*/, HSTRING* name) {
        // This and the other texts go through g_createString, so BindCombase must have succeeded
        // before an object is handed out.
        return MakeString(T::kName, wcslen(T::kName), name);
    }
    static HRESULT STDMETHODCALLTYPE GetTrustLevel(I* /*p*/, INT32* level) {
        if (!level) return E_POINTER;
        *level = 0;  // BaseTrust
        return S_OK;
    }
};

// Lets Operation treat its result alike for every R. An interface pointer is counted, and for a
// Boolean the call is not even compiled, as there is nothing to count. A null pointer is passed
// over.
template <class R>
void Hold(R value) {
    if constexpr (std::is_pointer_v<R>)
        if (value) msc::AddRef(value);
}
// The counterpart of Hold: gives back one reference on an interface pointer and does nothing for a
// plain value.
template <class R>
void Drop(R value) {
    if constexpr (std::is_pointer_v<R>)
        if (value) msc::Release(value);
}

// IReference<T>: a boxed value.
template <class V>
struct Reference;
// An IReference has a different interface id for each type it boxes. A type not named here falls
// through to the double's id, so a newly boxed type needs its own branch, or clients would read
// its value as a double.
template <class V>
constexpr const GUID& ReferenceIid() {
    if constexpr (std::is_same_v<V, msc::AutoRepeatMode>) return msc::IID_IReference_AutoRepeatMode;
    else if constexpr (std::is_same_v<V, msc::PlaybackType>) return msc::IID_IReference_PlaybackType;
    else if constexpr (std::is_same_v<V, Boolean>) return msc::IID_IReference_Boolean;
    else return msc::IID_IReference_Double;
}

template <class V>
struct Reference {
    using I = msc::IReference<V>;
    using U = Inspectable<Reference, I>;
    static constexpr const GUID& kIid = ReferenceIid<V>();
    static constexpr const wchar_t* kName = L"Windows.Foundation.IReference`1";
    static HRESULT STDMETHODCALLTYPE GetValue(I* p, V* out) {
        if (!out) return E_POINTER;
        *out = U::Self(p)->value;
        return S_OK;
    }
    static constexpr msc::IReferenceVtbl<V> kVtbl = {
        U::QueryInterface,      U::AddRef,        U::Release, U::GetIids,
        U::GetRuntimeClassName, U::GetTrustLevel, GetValue};
    I iface{&kVtbl};  // first: the pointer a client holds
    // The one reference here is the creator's. Box passes it on to the client, so nothing in this
    // DLL releases it. The other objects below start in the same way.
    std::atomic<LONG> refs{1};
    V value;
    explicit Reference(V v) : value(v) {}
};

// A value as a new IReference, or null where the application does not say.
template <class V>
msc::IReference<V>* Box(bool known, V value) {
    // A null reference with a successful call is how the interface says that a value is not known.
    // The callers therefore return S_OK either way.
    if (!known) return nullptr;
    return &(new Reference<V>(value))->iface;
}

// ---- IAsyncOperation<R> ------------------------------------------------------------------------

template <class R>
constexpr const GUID& OperationIid() {
    // Falls through to the media properties' id, so a further result type needs a branch of its
    // own here.
    if constexpr (std::is_same_v<R, Boolean>) return msc::IID_IAsyncOperation_Boolean;
    else if constexpr (std::is_same_v<R, msc::ISessionManager*>)
        return msc::IID_IAsyncOperation_SessionManager;
    else return msc::IID_IAsyncOperation_MediaProperties;
}

// One asynchronous call. The status leaves Started once, for Completed, Error or Canceled, and
// whoever moves it does so under the lock and takes the handler in the same hold. That is what
// makes the handler run at most once, whether completion, cancellation or a late PutCompleted
// comes first. The handler itself is called after the lock is released.
template <class R>
struct Operation {
    using I = msc::IAsyncOperation<R>;
    using Handler = msc::AsyncOperationCompletedHandler<R>;
    using U = Inspectable<Operation, I>;
    static constexpr const GUID& kIid = OperationIid<R>();
    static constexpr const wchar_t* kName = L"Windows.Foundation.IAsyncOperation`1";
    // What a completion computes, on the thread that completes it: a failure ends in status Error.
    using Work = std::function<HRESULT(R&)>;

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};
    // IAsyncInfo's pointer, which leads back to the operation.
    struct InfoPart {
        // Must stay first: FromInfo turns the client's IAsyncInfo pointer into an InfoPart by a
        // cast, and reads owner from there.
        msc::IAsyncInfo iface;
        Operation* owner;
    } info{{&kInfoVtbl}, this};
    // Guards status, error, result, handler, handlerSet and closed. work and delayMs need no lock,
    // since Start sets them before the worker thread exists.
    SRWLOCK lock = SRWLOCK_INIT;
    AsyncStatus status = AsyncStatus::Started;
    HRESULT error = S_OK;
    R result{};
    Handler* handler = nullptr;
    // handlerSet stays true after TakeHandler has emptied handler; a null handler alone would not
    // tell whether one had been given.
    bool handlerSet = false, closed = false;
    // A manual-reset event: it stays set, so a Cancel that comes before the worker starts its wait
    // still ends that wait at once.
    HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set by Cancel
    UINT32 id = g_nextId++;
    Work work;
    DWORD delayMs = 0;

    explicit Operation(Work w) : work(std::move(w)) {}
    ~Operation() {
        // Runs when the last reference goes. The handler is still here if the operation never
        // ended, as with the script's Never.
        Drop(result);
        if (handler) msc::Release(handler);
        if (wake) CloseHandle(wake);
    }
    // Gives the pointer uncounted; QueryInterface adds the reference.
    void* Other(REFIID iid) { return SameGuid(iid, msc::IID_IAsyncInfo) ? &info.iface : nullptr; }

    static Operation* FromInfo(msc::IAsyncInfo* p) { return reinterpret_cast<InfoPart*>(p)->owner; }

    // The handler to call now, if any: each is called once, and let go of right after.
    Handler* TakeHandler() {
        // The caller holds the lock. The operation's reference on the handler goes with the
        // pointer, and Call gives it back.
        Handler* h = handler;
        handler = nullptr;
        return h;
    }
    void Call(Handler* h, AsyncStatus s) {
        if (!h) return;
        // The lock must not be held here: a handler normally calls GetResults, which takes the
        // lock, and an SRW lock cannot be taken twice by one thread. The caller must also hold a
        // reference on the operation, since the client may drop its own inside the handler.
        h->lpVtbl->Invoke(h, &iface, s);
        msc::Release(h);
    }

    // Takes over the reference that value carries: it either moves into result or is dropped.
    void Complete(HRESULT hr, R value) {
        AcquireSRWLockExclusive(&lock);
        // Cancel was first. The client has been told so already, and the late value is thrown away
        // unseen.
        if (status != AsyncStatus::Started) {
            ReleaseSRWLockExclusive(&lock);
            Drop(value);
            return;
        }
        if (SUCCEEDED(hr)) {
            status = AsyncStatus::Completed;
            result = value;
        } else {
            status = AsyncStatus::Error;
            error = hr;
            Drop(value);
        }
        // Copied while the lock is held, so that the handler is told the same status that this
        // call has set.
        AsyncStatus s = status;
        Handler* h = TakeHandler();
        ReleaseSRWLockExclusive(&lock);
        Call(h, s);
    }

    void Run() {
        R value{};
        // The work runs without the lock, so GetStatus and Cancel answer at once even while it
        // waits for the player.
        HRESULT hr = work(value);
        Complete(hr, value);
    }

    static DWORD WINAPI Worker(void* parameter) {
        auto* op = static_cast<Operation*>(parameter);
        // A wait that times out means the delay has run its course and the work is due. A set
        // event means Cancel came first, and the work is skipped. Without a delay there is no
        // wait, and a Cancel is noticed in Complete instead.
        if (!op->delayMs || WaitForSingleObject(op->wake, op->delayMs) == WAIT_TIMEOUT) op->Run();
        // Gives back the reference Start took for the worker. This may delete the operation, so
        // nothing may touch op afterwards.
        U::Release(&op->iface);
        return 0;
    }

    // Starts the operation as the script says; Fail is the caller's, before it makes one.
    void Start(const sim::SessionState& script, bool scripted) {
        // An unscripted operation answers at once, but still from a thread of its own. Sync is the
        // case that ends before the client has the operation in hand.
        sim::SessionAnswer answer = scripted ? script.answer : sim::SessionAnswer::Now;
        if (answer == sim::SessionAnswer::Sync) {
            // Ends before Begin returns, so no handler can be there yet. PutCompleted later finds
            // the status set and calls the handler itself.
            Run();
            return;
        }
        // No thread is made: the status stays Started until the client cancels.
        if (answer == sim::SessionAnswer::Never) return;
        if (answer == sim::SessionAnswer::Error) {
            // A success code in the script would make Complete report Completed with an empty
            // result, so it is replaced: an errorCode of 0 becomes E_FAIL.
            HRESULT code = FAILED(script.errorCode) ? script.errorCode : E_FAIL;
            // Replaces the real work and then goes on as for Now, so the error arrives from the
            // worker thread and not from the call that began the operation.
            work = [code](R&) { return code; };
        }
        delayMs = answer == sim::SessionAnswer::Late ? script.delayMs : 0;
        // The worker's own reference. The client may release the operation right after it gets it,
        // and the thread must still find it there.
        U::AddRef(&iface);
        HANDLE thread = CreateThread(nullptr, 0, Worker, this, 0, nullptr);
        // Closing the handle does not end the thread. When no thread can be made, the branch below
        // runs the worker on this one, which also gives back the reference taken above.
        if (thread) CloseHandle(thread);
        else Worker(this);
    }

    static HRESULT STDMETHODCALLTYPE PutCompleted(I* p, Handler* h) {
        Operation* op = U::Self(p);
        if (!h) return E_INVALIDARG;
        AcquireSRWLockExclusive(&op->lock);
        if (op->handlerSet) {
            ReleaseSRWLockExclusive(&op->lock);
            return kIllegalDelegateAssignment;
        }
        op->handlerSet = true;
        msc::AddRef(h);
        op->handler = h;
        // The handler is stored and the status read in one hold of the lock that Complete and
        // Cancel also take. Whichever comes second sees the other's work, so the handler is
        // neither missed nor called twice.
        AsyncStatus s = op->status;
        // Set after the end: called at once.
        Handler* now = s != AsyncStatus::Started ? op->TakeHandler() : nullptr;
        ReleaseSRWLockExclusive(&op->lock);
        op->Call(now, s);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE GetCompleted(I* p, Handler** out) {
        Operation* op = U::Self(p);
        if (!out) return E_POINTER;
        AcquireSRWLockExclusive(&op->lock);
        *out = op->handler;
        // Null, with success, once the handler has been called or the operation cancelled, because
        // it has been let go of by then.
        if (*out) msc::AddRef(*out);
        ReleaseSRWLockExclusive(&op->lock);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE GetResults(I* p, R* out) {
        Operation* op = U::Self(p);
        if (!out) return E_POINTER;
        *out = R{};
        AcquireSRWLockExclusive(&op->lock);
        // Stays the answer while the operation runs and after a cancellation, as neither branch
        // below applies.
        HRESULT hr = kIllegalMethodCall;
        if (op->closed) hr = kIllegalMethodCall;
        else if (op->status == AsyncStatus::Completed) {
            *out = op->result;
            // The client gets a reference of its own and the operation keeps one in result, so the
            // results can be asked for more than once.
            Hold(*out);
            hr = S_OK;
        } else if (op->status == AsyncStatus::Error) hr = op->error;
        ReleaseSRWLockExclusive(&op->lock);
        return hr;
    }

    // IAsyncInfo, on the same object.
    static HRESULT STDMETHODCALLTYPE InfoQueryInterface(msc::IAsyncInfo* p, REFIID iid, void** out) {
        // Forwards to the main pointer, so both interfaces answer the same queries with the same
        // IUnknown. COM clients compare that pointer to tell whether two interfaces belong to one
        // object.
        return U::QueryInterface(&FromInfo(p)->iface, iid, out);
    }
    static ULONG STDMETHODCALLTYPE InfoAddRef(msc::IAsyncInfo* p) { return U::AddRef(&FromInfo(p)->iface); }
    static ULONG STDMETHODCALLTYPE InfoRelease(msc::IAsyncInfo* p) { return U::Release(&FromInfo(p)->iface); }
    static HRESULT STDMETHODCALLTYPE InfoGetIids(msc::IAsyncInfo* p, ULONG* count, IID** iids) {
        return U::GetIids(&FromInfo(p)->iface, count, iids);
    }
    static HRESULT STDMETHODCALLTYPE InfoGetRuntimeClassName(msc::IAsyncInfo* p, HSTRING* name) {
        return U::GetRuntimeClassName(&FromInfo(p)->iface, name);
    }
    static HRESULT STDMETHODCALLTYPE InfoGetTrustLevel(msc::IAsyncInfo* p, INT32* level) {
        return U::GetTrustLevel(&FromInfo(p)->iface, level);
    }
    static HRESULT STDMETHODCALLTYPE GetId(msc::IAsyncInfo* p, UINT32* out) {
        // The id does not change after construction, so it is read without the lock, unlike the
        // status and the error.
        if (!out) return E_POINTER;
        *out = FromInfo(p)->id;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE GetStatus(msc::IAsyncInfo* p, AsyncStatus* out) {
        Operation* op = FromInfo(p);
        if (!out) return E_POINTER;
        AcquireSRWLockExclusive(&op->lock);
        *out = op->status;
        ReleaseSRWLockExclusive(&op->lock);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE GetErrorCode(msc::IAsyncInfo* p, HRESULT* out) {
        Operation* op = FromInfo(p);
        if (!out) return E_POINTER;
        AcquireSRWLockExclusive(&op->lock);
        *out = op->status == AsyncStatus::Error      ? op->error
               : op->status == AsyncStatus::Canceled ? HRESULT_FROM_WIN32(ERROR_CANCELLED)
                                                     : S_OK;
        ReleaseSRWLockExclusive(&op->lock);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Cancel(msc::IAsyncInfo* p) {
        Operation* op = FromInfo(p);
        AcquireSRWLockExclusive(&op->lock);
        Handler* h = nullptr;
        // Once the operation has ended, a cancellation changes nothing and still succeeds. Work
        // already under way is not interrupted; Complete finds the status changed and drops its
        // value.
        if (op->status == AsyncStatus::Started) {
            op->status = AsyncStatus::Canceled;
            if (op->wake) SetEvent(op->wake);
            h = op->TakeHandler();
        }
        ReleaseSRWLockExclusive(&op->lock);
        // The handler runs on the cancelling thread, before Cancel returns, and is released there.
        // With none set, Call does nothing.
        op->Call(h, AsyncStatus::Canceled);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Close(msc::IAsyncInfo* p) {
        Operation* op = FromInfo(p);
        AcquireSRWLockExclusive(&op->lock);
        HRESULT hr = op->status == AsyncStatus::Started ? kIllegalStateChange : S_OK;
        // Marks the operation so that GetResults refuses from now on. The result itself stays
        // until the last reference goes.
        if (SUCCEEDED(hr)) op->closed = true;
        ReleaseSRWLockExclusive(&op->lock);
        return hr;
    }

    // Clients call these by position, so the order is the interface's and must not change. The
    // same holds for the other tables below.
    static constexpr msc::IAsyncOperationVtbl<R> kVtbl = {
        U::QueryInterface, U::AddRef,    U::Release,   U::GetIids, U::GetRuntimeClassName,
        U::GetTrustLevel,  PutCompleted, GetCompleted, GetResults};
    static constexpr msc::IAsyncInfoVtbl kInfoVtbl = {InfoQueryInterface,
                                                      InfoAddRef,
                                                      InfoRelease,
                                                      InfoGetIids,
                                                      InfoGetRuntimeClassName,
                                                      InfoGetTrustLevel,
                                                      GetId,
                                                      GetStatus,
                                                      GetErrorCode,
                                                      Cancel,
                                                      Close};
};

// A new operation, started as the script says; *out is null when the script says the call fails.
template <class R>
HRESULT Begin(const sim::SessionState& script, bool scripted, typename Operation<R>::Work work,
              msc::IAsyncOperation<R>** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The one answer that fails the call itself: the client gets an error code and no operation,
    // so no handler is ever called.
    if (scripted && script.answer == sim::SessionAnswer::Fail)
        return FAILED(script.errorCode) ? script.errorCode : E_FAIL;
    auto* op = new Operation<R>(std::move(work));
    *out = &op->iface;
    // *out already carries the client's reference, the one from construction. Start adds another
    // where a worker needs it.
    op->Start(script, scripted);
    return S_OK;
}

// ---- The session's parts -----------------------------------------------------------------------

struct MediaProperties {
    using I = msc::IMediaProperties;
    using U = Inspectable<MediaProperties, I>;
    static constexpr const GUID& kIid = msc::IID_IMediaProperties;
    static constexpr const wchar_t* kName =
        L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties";

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};
    // A copy of its own, so title and artist belong to the same moment however long the client
    // keeps the object and whatever the player does meanwhile.
    Snapshot s;
    explicit MediaProperties(Snapshot snapshot) : s(std::move(snapshot)) {}

    static HRESULT STDMETHODCALLTYPE Title(I* p, HSTRING* out) {
        return MakeString(U::Self(p)->s.title, U::Self(p)->s.titleNull, out);
    }
    static HRESULT STDMETHODCALLTYPE Artist(I* p, HSTRING* out) {
        return MakeString(U::Self(p)->s.artist, U::Self(p)->s.artistNull, out);
    }
    // Serves the text slots that the simulated player has no value for, as Zero does for the
    // numbers. Clients see an empty string, not an error.
    static HRESULT STDMETHODCALLTYPE NoText(I* /*p*/, HSTRING* out) { return MakeString(nullptr, 0, out); }
    static HRESULT STDMETHODCALLTYPE Zero(I* /*p*/, INT32* out) {
        if (!out) return E_POINTER;
        *out = 0;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Genres(I* /*p*/, msc::IVectorView<HSTRING>** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return E_NOTIMPL;
    }
    static HRESULT STDMETHODCALLTYPE Type(I* p, msc::IReference<msc::PlaybackType>** out) {
        // rateKnown decides about the type too: a player that does not tell its rate tells no type
        // either. PlaybackInfo's Type goes by the same field.
        if (!out) return E_POINTER;
        *out = Box(U::Self(p)->s.fixed.rateKnown != 0, msc::PlaybackType::Music);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Thumbnail(I* /*p*/, msc::IInspectable** out) {
        // A null thumbnail with success means that the media has no picture.
        if (!out) return E_POINTER;
        *out = nullptr;
        return S_OK;
    }
    static constexpr msc::IMediaPropertiesVtbl kVtbl = {U::QueryInterface,
                                                        U::AddRef,
                                                        U::Release,
                                                        U::GetIids,
                                                        U::GetRuntimeClassName,
                                                        U::GetTrustLevel,
                                                        Title,
                                                        NoText,
                                                        NoText,
                                                        Artist,
                                                        NoText,
                                                        Zero,
                                                        Genres,
                                                        Zero,
                                                        Type,
                                                        Thumbnail};
};

struct PlaybackControls {
    using I = msc::IPlaybackControls;
    using U = Inspectable<PlaybackControls, I>;
    static constexpr const GUID& kIid = msc::IID_IPlaybackControls;
    static constexpr const wchar_t* kName =
        L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionPlaybackControls";

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};
    // One bit for each control, as the player publishes them. Session::Command tests the same
    // field against its kCtl masks before it sends anything.
    UINT32 bits;
    explicit PlaybackControls(UINT32 b) : bits(b) {}

    template <int Bit>
    static HRESULT STDMETHODCALLTYPE Enabled(I* p, Boolean* out) {
        // The slot's place in the table picks the bit. With bits 5, which is binary 101,
        // Enabled<0> and Enabled<2> give 1 and Enabled<1> gives 0. The table below must therefore
        // list them in bit order.
        if (!out) return E_POINTER;
        *out = (U::Self(p)->bits >> Bit) & 1;
        return S_OK;
    }
    static constexpr msc::IPlaybackControlsVtbl kVtbl = {
        U::QueryInterface, U::AddRef,   U::Release,  U::GetIids,  U::GetRuntimeClassName,
        U::GetTrustLevel,  Enabled<0>,  Enabled<1>,  Enabled<2>,  Enabled<3>,
        Enabled<4>,        Enabled<5>,  Enabled<6>,  Enabled<7>,  Enabled<8>,
        Enabled<9>,        Enabled<10>, Enabled<11>, Enabled<12>, Enabled<13>,
        Enabled<14>};
};

struct PlaybackInfo {
    using I = msc::IPlaybackInfo;
    using U = Inspectable<PlaybackInfo, I>;
    static constexpr const GUID& kIid = msc::IID_IPlaybackInfo;
    static constexpr const wchar_t* kName =
        L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionPlaybackInfo";

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};
    // A copy of Snapshot::fixed, whose text arrays ReadState leaves unfilled. Read only the fields
    // before the texts from it; TimelineProperties holds the same kind of copy.
    sim::SessionState st;
    explicit PlaybackInfo(const sim::SessionState& state) : st(state) {}

    static HRESULT STDMETHODCALLTYPE Controls(I* p, msc::IPlaybackControls** out) {
        if (!out) return E_POINTER;
        *out = &(new PlaybackControls(U::Self(p)->st.controls))->iface;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Status(I* p, msc::PlaybackStatus* out) {
        // The player's number is passed on as it stands, so the status values it publishes have to
        // be those of msc::PlaybackStatus.
        if (!out) return E_POINTER;
        *out = static_cast<msc::PlaybackStatus>(U::Self(p)->st.status);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Type(I* p, msc::IReference<msc::PlaybackType>** out) {
        if (!out) return E_POINTER;
        *out = Box(U::Self(p)->st.rateKnown != 0, msc::PlaybackType::Music);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Repeat(I* p, msc::IReference<msc::AutoRepeatMode>** out) {
        if (!out) return E_POINTER;
        // A negative mode means that the player does not say and gives a null reference. 0 is a
        // known value and comes back boxed.
        INT32 mode = U::Self(p)->st.repeatMode;
        *out = Box(mode >= 0, static_cast<msc::AutoRepeatMode>(mode));
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Rate(I* p, msc::IReference<double>** out) {
        if (!out) return E_POINTER;
        *out = Box(U::Self(p)->st.rateKnown != 0, U::Self(p)->st.rate);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Shuffle(I* p, msc::IReference<Boolean>** out) {
        if (!out) return E_POINTER;
        // Three states in one number: -1 gives a null reference, 0 a boxed false, and 1 a boxed
        // true.
        INT32 on = U::Self(p)->st.shuffle;
        *out = Box(on >= 0, static_cast<Boolean>(on > 0));
        return S_OK;
    }
    static constexpr msc::IPlaybackInfoVtbl kVtbl = {U::QueryInterface,
                                                     U::AddRef,
                                                     U::Release,
                                                     U::GetIids,
                                                     U::GetRuntimeClassName,
                                                     U::GetTrustLevel,
                                                     Controls,
                                                     Status,
                                                     Type,
                                                     Repeat,
                                                     Rate,
                                                     Shuffle};
};

struct TimelineProperties {
    using I = msc::ITimelineProperties;
    using U = Inspectable<TimelineProperties, I>;
    static constexpr const GUID& kIid = msc::IID_ITimelineProperties;
    static constexpr const wchar_t* kName =
        L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionTimelineProperties";

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};
    sim::SessionState st;
    explicit TimelineProperties(const sim::SessionState& state) : st(state) {}

    // Holds the null check that the four getters share.
    static HRESULT Put(msc::Ticks* out, msc::Ticks value) {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Start(I* p, msc::Ticks* out) {
        return Put(out, U::Self(p)->st.startTime);
    }
    static HRESULT STDMETHODCALLTYPE End(I* p, msc::Ticks* out) { return Put(out, U::Self(p)->st.endTime); }
    static HRESULT STDMETHODCALLTYPE Position(I* p, msc::Ticks* out) {
        return Put(out, U::Self(p)->st.position);
    }
    static HRESULT STDMETHODCALLTYPE Updated(I* p, msc::Ticks* out) {
        return Put(out, U::Self(p)->st.lastUpdated);
    }
    // Start and End appear twice because the interface also asks for the smallest and largest seek
    // times; the whole timeline is given as that range.
    static constexpr msc::ITimelinePropertiesVtbl kVtbl = {
        U::QueryInterface, U::AddRef, U::Release, U::GetIids, U::GetRuntimeClassName,
        U::GetTrustLevel,  Start,     End,        Start,      End,
        Position,          Updated};
};

// ---- The change events --------------------------------------------------------------------------

// Every registration of a delegate, on the manager or on a session, and the thread that raises the
// events: it watches the player's published state and raises, on each change, the event of the part
// that changed, on the session of the player's window. It runs while any delegate is
// registered.
enum EventKind { kCurrentSessionChanged, kTimelineChanged, kPlaybackChanged, kPropertiesChanged };

struct Registration {
    INT64 token;
    // The address of the object registered on. RemoveHandler and Raise compare it, and Raise
    // passes it as the sender. The registration takes no reference on it.
    const void* source;
    EventKind kind;
    // Carries one reference, taken in AddHandler and given back in RemoveHandler.
    msc::IEventHandler* handler;
};

// Guards the four variables below: the registrations, the watching flag, and the current session
// with its window. It is not held while a client's handler is called.
SRWLOCK g_eventsLock = SRWLOCK_INIT;
std::vector<Registration> g_registrations;
bool g_watching = false;  // the watching thread runs; it ends when the last registration is removed
// The current session object, one per player window, so that a client sees the same session while
// the same player runs and can register on it.
msc::ISession* g_session = nullptr;
HWND g_sessionWindow = nullptr;

DWORD WINAPI Watch(void*);

HRESULT AddHandler(const void* source, EventKind kind, msc::IUnknown* handler,
                   EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    // The events have different delegate types, but each one is IUnknown's three slots followed by
    // Invoke with a sender and an argument, so one type can stand for them all.
    auto* h = reinterpret_cast<msc::IEventHandler*>(handler);
    h->lpVtbl->AddRef(h);
    // Written before the registration can be seen, so a handler called straight away by the
    // watching thread finds the client's token already in place.
    token->value = g_nextId++;
    AcquireSRWLockExclusive(&g_eventsLock);
    g_registrations.push_back({token->value, source, kind, h});
    // Decided in the same hold of the lock as the insertion. Watch clears the flag under that lock
    // when it finds the list empty, so either it sees this registration and goes on, or it has
    // ended and a new thread starts here.
    if (!g_watching) {
        // Not a thread for the life of the process: a host whose main thread returns without
        // ExitProcess ends when its last thread does.
        HANDLE thread = CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr);
        // If no thread could be made, the flag stays false and the next registration tries again.
        g_watching = thread != nullptr;
        if (thread) CloseHandle(thread);
    }
    ReleaseSRWLockExclusive(&g_eventsLock);
    return S_OK;
}

HRESULT RemoveHandler(const void* source, EventKind kind, EventRegistrationToken token) {
    msc::IEventHandler* h = nullptr;
    AcquireSRWLockExclusive(&g_eventsLock);
    // Token, source and kind must all match, so a token from another session or another event
    // removes nothing. The call succeeds in that case as well.
    for (size_t i = 0; i < g_registrations.size(); ++i)
        if (g_registrations[i].token == token.value && g_registrations[i].source == source &&
            g_registrations[i].kind == kind) {
            h = g_registrations[i].handler;
            g_registrations.erase(g_registrations.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    ReleaseSRWLockExclusive(&g_eventsLock);
    // Released after the lock: the last release may run the client's own clean-up, which could
    // come back into these functions and wait for a lock that its own thread holds.
    if (h) h->lpVtbl->Release(h);
    return S_OK;
}

// Raises one event on every delegate registered for it (on `source`; null: on every source), with
// the source as the sender and no arguments, outside the lock.
void Raise(EventKind kind, const void* source) {
    // The targets are copied, with a reference on each handler, so that a handler may add or
    // remove registrations while it runs. A delegate removed after the copy is made can still get
    // this one call.
    std::vector<Registration> targets;
    AcquireSRWLockExclusive(&g_eventsLock);
    for (const Registration& r : g_registrations)
        if (r.kind == kind && (!source || r.source == source)) {
            r.handler->lpVtbl->AddRef(r.handler);
            targets.push_back(r);
        }
    ReleaseSRWLockExclusive(&g_eventsLock);
    for (const Registration& r : targets) {
        r.handler->lpVtbl->Invoke(r.handler, static_cast<msc::IInspectable*>(const_cast<void*>(r.source)),
                                  nullptr);
        r.handler->lpVtbl->Release(r.handler);
    }
}

DWORD WINAPI Watch(void*) {
    // The state that the next one is compared with. While had is false there was no player, so the
    // first pass that finds one counts as a switch and raises the current session's event.
    Snapshot last;
    bool had = false, eventsOn = true;
    for (;;) {
        // The state is sampled, not signalled: changes within one pause are seen as a single
        // change, and a value that goes away and comes back in that time is not seen at all.
        Sleep(15);
        AcquireSRWLockExclusive(&g_eventsLock);
        // The test and the clearing of the flag share one hold of the lock; AddHandler depends on
        // that to know whether it must start a new thread.
        if (g_registrations.empty()) {
            g_watching = false;
            ReleaseSRWLockExclusive(&g_eventsLock);
            return 0;
        }
        ReleaseSRWLockExclusive(&g_eventsLock);
        Snapshot now;
        bool ok = ReadState(now);
        // A state that could not be read while the player's window is there tells nothing.
        if (!ok && FindWindowA(sim::kSessionClass, nullptr)) continue;
        // Left as it was when no player runs, so whether a player's going is announced depends on
        // what that player last asked for.
        if (ok) eventsOn = now.fixed.events != 0;
        // Leaves last untouched, so the first pass after the silence compares with the state from
        // before it and raises what changed in between.
        if (ok && Silent(now)) continue;  // nothing is raised, and the change waits for the end
        HWND window = ok ? now.window : nullptr;
        // True when a player appears, goes, or is replaced by one with another window. With no
        // player on either side both handles are null and nothing has switched.
        bool switched = window != (had ? last.window : nullptr);
        if (eventsOn && switched) Raise(kCurrentSessionChanged, nullptr);
        // The parts are compared for one and the same player. After a switch the current session's
        // event is the only one raised, and the client is left to read the new session.
        if (eventsOn && ok && had && !switched) {
            AcquireSRWLockShared(&g_eventsLock);
            // Null when no client has asked for this player's session yet; then nobody can have
            // registered on it and the three comparisons are skipped.
            const void* session = g_sessionWindow == window ? g_session : nullptr;
            ReleaseSRWLockShared(&g_eventsLock);
            // The three tests are independent, so one new state can raise up to three events:
            // playback first, then timeline, then properties.
            const sim::SessionState &a = last.fixed, &b = now.fixed;
            if (session &&
                (a.status != b.status || a.controls != b.controls || a.repeatMode != b.repeatMode ||
                 a.shuffle != b.shuffle || a.rate != b.rate || a.rateKnown != b.rateKnown))
                Raise(kPlaybackChanged, session);
            if (session && (a.position != b.position || a.lastUpdated != b.lastUpdated ||
                            a.startTime != b.startTime || a.endTime != b.endTime))
                Raise(kTimelineChanged, session);
            if (session && (last.title != now.title || last.artist != now.artist ||
                            last.titleNull != now.titleNull || last.artistNull != now.artistNull))
                Raise(kPropertiesChanged, session);
        }
        // Moves on even when events are switched off. Changes made in that time are not raised
        // later, unlike those made during a silence.
        last = std::move(now);
        had = ok;
    }
}

// ---- The session -------------------------------------------------------------------------------

struct Session {
    using I = msc::ISession;
    using U = Inspectable<Session, I>;
    static constexpr const GUID& kIid = msc::IID_ISession;
    static constexpr const wchar_t* kName =
        L"Windows.Media.Control.GlobalSystemMediaTransportControlsSession";

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};
    bool vanished;  // listed, but gone by the next call
    HWND window;    // its player's
    Session(bool gone, HWND w) : vanished(gone), window(w) {}

    // The state while the session is there; a session whose player has gone answers as a proxy of
    // a process that has gone does.
    static HRESULT Live(I* p, Snapshot& s) {
        // The state is read afresh on each call, and the window must be the one the session was
        // made for. A session of a player that was closed stays disconnected when another player
        // starts; the client has to fetch the new one.
        if (U::Self(p)->vanished || !ReadState(s) || s.window != U::Self(p)->window)
            return RPC_E_DISCONNECTED;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE AppId(I* p, HSTRING* out) {
        Snapshot s;
        if (HRESULT hr = Live(p, s); FAILED(hr)) return hr;
        // 17 is the length of the name without its end mark.
        return MakeString(L"sessionplayer.exe", 17, out);
    }
    static HRESULT STDMETHODCALLTYPE Properties(I* p, msc::IAsyncOperation<msc::IMediaProperties*>** out) {
        Snapshot s;
        if (HRESULT hr = Live(p, s); FAILED(hr)) return hr;
        bool gone = U::Self(p)->vanished;
        // The script applies when its scope includes the properties; otherwise the operation
        // completes without delay. The work reads the state again, so a late answer carries the
        // title as it is at completion. It captures no pointer to the session, which the client
        // may have released by then.
        return Begin<msc::IMediaProperties*>(
            s.fixed, s.fixed.scope & sim::kScopeProperties,
            [gone](msc::IMediaProperties*& result) {
                Snapshot now;
                if (gone || !ReadState(now)) return RPC_E_DISCONNECTED;
                result = &(new MediaProperties(std::move(now)))->iface;
                return S_OK;
            },
            out);
    }
    static HRESULT STDMETHODCALLTYPE Timeline(I* p, msc::ITimelineProperties** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        Snapshot s;
        if (HRESULT hr = Live(p, s); FAILED(hr)) return hr;
        // The snapshot was taken before the hold, so a slow service hands out a state that is as
        // old as the hold was long. Info does the same.
        Block(s);
        *out = &(new TimelineProperties(s.fixed))->iface;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Info(I* p, msc::IPlaybackInfo** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        Snapshot s;
        if (HRESULT hr = Live(p, s); FAILED(hr)) return hr;
        Block(s);
        *out = &(new PlaybackInfo(s.fixed))->iface;
        return S_OK;
    }

    // A Try... command: false when its control is disabled or the player refuses it.
    static HRESULT Command(I* p, UINT32 control, WPARAM command, LPARAM argument,
                           msc::IAsyncOperation<Boolean>** out) {
        // Cleared before the session is checked, so the client finds null when the call fails as
        // disconnected.
        if (out) *out = nullptr;
        Snapshot s;
        if (HRESULT hr = Live(p, s); FAILED(hr)) return hr;
        // A disabled control or a refusal by the player is a completed operation with the result
        // false. An error is kept for a player whose state can no longer be read.
        return Begin<Boolean>(
            s.fixed, s.fixed.scope & sim::kScopeCommands,
            [control, command, argument](Boolean& accepted) {
                Snapshot now;
                if (!ReadState(now)) return RPC_E_DISCONNECTED;
                DWORD_PTR answer = 0;
                // Tested from left to right: the message goes out only if the command has a
                // control and that control is enabled at completion, not when the call was made.
                // An answer other than 1, or none within the time limit, counts as a refusal.
                accepted = control && (now.fixed.controls & control) &&
                           SendMessageTimeoutW(now.window, sim::kSessionCommand, command, argument,
                                               SMTO_ABORTIFHUNG, kCommandTimeoutMs, &answer) &&
                           answer == 1;
                return S_OK;
            },
            out);
    }
    template <UINT32 Control, WPARAM Cmd>
    static HRESULT STDMETHODCALLTYPE Try(I* p, msc::IAsyncOperation<Boolean>** out) {
        // Both numbers are template arguments because a table slot is a plain function pointer and
        // has no room for data. With a control of 0, as in Try<0, 0>, the operation completes with
        // false and nothing is sent.
        return Command(p, Control, Cmd, 0, out);
    }
    static HRESULT STDMETHODCALLTYPE TryRepeat(I* p, msc::AutoRepeatMode mode,
                                               msc::IAsyncOperation<Boolean>** out) {
        auto m = static_cast<INT32>(mode);
        // Modes 0 to 2 go to the player as the message's argument. Another value, such as 3, gets
        // control 0 and so completes with false, without a message.
        return Command(p, m >= 0 && m <= 2 ? static_cast<UINT32>(sim::kCtlRepeat) : 0u, sim::kCmdRepeat, m,
                       out);
    }
    static HRESULT STDMETHODCALLTYPE TryRate(I* p, double /*rate*/, msc::IAsyncOperation<Boolean>** out) {
        // Control 0 makes this a command that is refused: the simulated player takes no rate.
        // TryPosition is answered in the same way.
        return Command(p, 0, 0, 0, out);
    }
    static HRESULT STDMETHODCALLTYPE TryShuffle(I* p, Boolean on, msc::IAsyncOperation<Boolean>** out) {
        return Command(p, sim::kCtlShuffle, sim::kCmdShuffle, on ? 1 : 0, out);
    }
    static HRESULT STDMETHODCALLTYPE TryPosition(I* p, INT64 /*ticks*/, msc::IAsyncOperation<Boolean>** out) {
        return Command(p, 0, 0, 0, out);
    }
    // The change events, raised by the watching thread.
    template <EventKind Kind>
    static HRESULT STDMETHODCALLTYPE AddEvent(I* p, msc::IUnknown* handler, EventRegistrationToken* token) {
        // p is the source that Raise looks for. As iface comes first, it is the same address as
        // g_session when the client registers on the current session. A session made as vanishing
        // is not in g_session, so its registrations hear nothing.
        return AddHandler(p, Kind, handler, token);
    }
    template <EventKind Kind>
    static HRESULT STDMETHODCALLTYPE RemoveEvent(I* p, EventRegistrationToken token) {
        return RemoveHandler(p, Kind, token);
    }

    static constexpr msc::ISessionVtbl kVtbl = {
        U::QueryInterface,
        U::AddRef,
        U::Release,
        U::GetIids,
        U::GetRuntimeClassName,
        U::GetTrustLevel,
        AppId,
        Properties,
        Timeline,
        Info,
        Try<sim::kCtlPlay, sim::kCmdPlay>,
        Try<sim::kCtlPause, sim::kCmdPause>,
        Try<sim::kCtlStop, sim::kCmdStop>,
        Try<0, 0>,  // record
        Try<0, 0>,  // fast forward
        Try<0, 0>,  // rewind
        Try<sim::kCtlNext, sim::kCmdNext>,
        Try<sim::kCtlPrevious, sim::kCmdPrevious>,
        Try<0, 0>,  // channel up
        Try<0, 0>,  // channel down
        Try<sim::kCtlToggle, sim::kCmdToggle>,
        TryRepeat,
        TryRate,
        TryShuffle,
        TryPosition,
        AddEvent<kTimelineChanged>,
        RemoveEvent<kTimelineChanged>,
        AddEvent<kPlaybackChanged>,
        RemoveEvent<kPlaybackChanged>,
        AddEvent<kPropertiesChanged>,
        RemoveEvent<kPropertiesChanged>,
    };
};

struct SessionList {
    using I = msc::IVectorView<msc::ISession*>;
    using U = Inspectable<SessionList, I>;
    static constexpr const GUID& kIid = msc::IID_IVectorView_Session;
    static constexpr const wchar_t* kName = L"Windows.Foundation.Collections.IVectorView`1";

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};
    // Each entry holds one reference, given back by the destructor. The list is filled before a
    // client gets it and does not change afterwards, so the methods read it without a lock.
    std::vector<msc::ISession*> items;
    ~SessionList() {
        for (msc::ISession* s : items) msc::Release(s);
    }

    static HRESULT STDMETHODCALLTYPE GetAt(I* p, UINT32 index, msc::ISession** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        auto& items = U::Self(p)->items;
        // In an empty list even index 0 is out of bounds, and *out stays null.
        if (index >= items.size()) return kBounds;
        *out = items[index];
        msc::AddRef(*out);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE Size(I* p, UINT32* out) {
        if (!out) return E_POINTER;
        *out = static_cast<UINT32>(U::Self(p)->items.size());
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE IndexOf(I* p, msc::ISession* item, UINT32* index, Boolean* found) {
        if (!index || !found) return E_POINTER;
        auto& items = U::Self(p)->items;
        *index = 0;
        *found = 0;
        // Compares addresses. This finds the current session because Manager::Current hands out
        // the same object while the same player runs. When nothing matches, the call succeeds with
        // index 0 and found 0.
        for (UINT32 i = 0; i < items.size(); ++i)
            if (items[i] == item) {
                *index = i;
                *found = 1;
                break;
            }
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE GetMany(I* p, UINT32 start, UINT32 capacity, msc::ISession** out,
                                             UINT32* count) {
        // A null array is accepted when the capacity is 0, as nothing is written to it then.
        if (!count || (capacity && !out)) return E_POINTER;
        auto& items = U::Self(p)->items;
        *count = 0;
        // Ends at the list's end or at the capacity, whichever comes first. With one session,
        // start 0 and capacity 4 give a count of 1; start 1 gives a count of 0, still with
        // success.
        for (UINT32 i = start; i < items.size() && *count < capacity; ++i) {
            out[*count] = items[i];
            msc::AddRef(items[i]);
            ++*count;
        }
        return S_OK;
    }
    static constexpr msc::IVectorViewVtbl<msc::ISession*> kVtbl = {
        U::QueryInterface, U::AddRef, U::Release, U::GetIids, U::GetRuntimeClassName,
        U::GetTrustLevel,  GetAt,     Size,       IndexOf,    GetMany};
};

// ---- The manager, its statics and the factory --------------------------------------------------

struct Manager {
    using I = msc::ISessionManager;
    using U = Inspectable<Manager, I>;
    static constexpr const GUID& kIid = msc::IID_ISessionManager;
    static constexpr const wchar_t* kName = msc::kManagerClass;

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};

    // The current session, or null while no player runs: the same object while the same player
    // runs, but for a session that vanishes.
    static msc::ISession* Current() {
        Snapshot s;
        if (!ReadState(s)) return nullptr;
        // Held before the lock is taken, so a slow script delays this caller and not the watching
        // thread or other clients.
        Block(s);
        // A new object for each call, kept out of g_session. The caller gets a session that looks
        // real and answers as disconnected from its first use.
        if (s.fixed.vanishing) return &(new Session(true, s.window))->iface;
        msc::ISession* old = nullptr;
        AcquireSRWLockExclusive(&g_eventsLock);
        if (!g_session || g_sessionWindow != s.window) {
            old = g_session;
            // The reference from construction stays with g_session. The one added below is the
            // caller's.
            g_session = &(new Session(false, s.window))->iface;
            g_sessionWindow = s.window;
        }
        msc::ISession* current = g_session;
        msc::AddRef(current);
        ReleaseSRWLockExclusive(&g_eventsLock);
        // Clients may still hold the old session; it lives on for them, and Live turns their calls
        // away because its window no longer matches. The release waits until the lock is free.
        if (old) msc::Release(old);
        return current;
    }
    static HRESULT STDMETHODCALLTYPE GetCurrentSession(I* /*p*/, msc::ISession** out) {
        if (!out) return E_POINTER;
        *out = Current();
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE GetSessions(I* /*p*/, msc::IVectorView<msc::ISession*>** out) {
        if (!out) return E_POINTER;
        auto* list = new SessionList;
        // The reference that Current returns moves into the list, so none is added here. Without a
        // player the list is empty, which is not an error.
        if (msc::ISession* s = Current()) list->items.push_back(s);
        *out = &list->iface;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE AddCurrentChanged(I* p, msc::IUnknown* handler,
                                                       EventRegistrationToken* token) {
        // This manager is the source, but Watch raises the event with a null source, so it reaches
        // the registrations on every manager a client has requested.
        return AddHandler(p, kCurrentSessionChanged, handler, token);
    }
    static HRESULT STDMETHODCALLTYPE RemoveCurrentChanged(I* p, EventRegistrationToken token) {
        return RemoveHandler(p, kCurrentSessionChanged, token);
    }
    // SessionsChanged: accepted and never raised.
    static HRESULT STDMETHODCALLTYPE AddEvent(I* /*p*/, msc::IUnknown* handler,
                                              EventRegistrationToken* token) {
        if (!handler || !token) return E_POINTER;
        // A token of its own, so the client can keep and return it like a real one. The handler is
        // not stored or counted, and RemoveEvent has nothing to give back.
        token->value = g_nextId++;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE RemoveEvent(I* /*p*/, EventRegistrationToken /*token*/) { return S_OK; }

    static constexpr msc::ISessionManagerVtbl kVtbl = {
        U::QueryInterface, U::AddRef,         U::Release,  U::GetIids,        U::GetRuntimeClassName,
        U::GetTrustLevel,  GetCurrentSession, GetSessions, AddCurrentChanged, RemoveCurrentChanged,
        AddEvent,          RemoveEvent};
};

// The activation factory, which is also the class's statics.
struct Factory {
    using I = msc::IActivationFactory;
    using U = Inspectable<Factory, I>;
    static constexpr const GUID& kIid = msc::IID_IActivationFactory;
    static constexpr const wchar_t* kName = msc::kManagerClass;

    I iface{&kVtbl};  // first: the pointer a client holds
    std::atomic<LONG> refs{1};
    struct StaticsPart {
        // Must stay first, as FromStatics casts the client's pointer to a StaticsPart to reach
        // owner. It is the arrangement of Operation's InfoPart.
        msc::ISessionManagerStatics iface;
        Factory* owner;
    } statics{{&kStaticsVtbl}, this};

    void* Other(REFIID iid) {
        // QueryInterface adds the reference, on the count that both parts share.
        return SameGuid(iid, msc::IID_ISessionManagerStatics) ? &statics.iface : nullptr;
    }
    static Factory* FromStatics(msc::ISessionManagerStatics* p) {
        return reinterpret_cast<StaticsPart*>(p)->owner;
    }

    static HRESULT STDMETHODCALLTYPE ActivateInstance(I* /*p*/, msc::IInspectable** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return E_NOTIMPL;  // the manager comes from RequestAsync only
    }

    static HRESULT STDMETHODCALLTYPE StaticsQueryInterface(msc::ISessionManagerStatics* p, REFIID iid,
                                                           void** out) {
        // Goes through the factory's main pointer, so a client gets the same IUnknown from either
        // interface.
        return U::QueryInterface(&FromStatics(p)->iface, iid, out);
    }
    static ULONG STDMETHODCALLTYPE StaticsAddRef(msc::ISessionManagerStatics* p) {
        return U::AddRef(&FromStatics(p)->iface);
    }
    static ULONG STDMETHODCALLTYPE StaticsRelease(msc::ISessionManagerStatics* p) {
        return U::Release(&FromStatics(p)->iface);
    }
    static HRESULT STDMETHODCALLTYPE StaticsGetIids(msc::ISessionManagerStatics* p, ULONG* count,
                                                    IID** iids) {
        return U::GetIids(&FromStatics(p)->iface, count, iids);
    }
    static HRESULT STDMETHODCALLTYPE StaticsGetRuntimeClassName(msc::ISessionManagerStatics* p,
                                                                HSTRING* name) {
        return U::GetRuntimeClassName(&FromStatics(p)->iface, name);
    }
    static HRESULT STDMETHODCALLTYPE StaticsGetTrustLevel(msc::ISessionManagerStatics* p, INT32* level) {
        return U::GetTrustLevel(&FromStatics(p)->iface, level);
    }
    // The manager, as the running player's script says (at once when none runs).
    static HRESULT STDMETHODCALLTYPE RequestAsync(msc::ISessionManagerStatics* /*p*/,
                                                  msc::IAsyncOperation<msc::ISessionManager*>** out) {
        Snapshot s;
        bool running = ReadState(s);
        bool scripted = running && (s.fixed.scope & sim::kScopeRequest);
        // A cold service: no manager before coldMs after the process's first request.
        static const ULONGLONG first = GetTickCount64();
        // Counted from the process's first request, not from this one. With first at 10,000 and
        // coldMs 500 the service is warm at 10,500. Without a player there is no cold time.
        ULONGLONG arrival = first + (running ? s.fixed.coldMs : 0);
        ULONGLONG now = GetTickCount64();
        // The cold start gives way to a scripted answer other than Now, so a script's Never or
        // Error is not turned into a late success.
        if (now < arrival && (!scripted || s.fixed.answer == sim::SessionAnswer::Now)) {
            scripted = true;
            s.fixed.answer = sim::SessionAnswer::Late;
            // What is left of the cold time: a request at 10,200 with arrival at 10,500 waits 300
            // ms. The change is made in the local copy and does not reach the player's shared
            // state.
            s.fixed.delayMs = static_cast<UINT32>(arrival - now);
        }
        // Start takes the delay and the error code out of the script before it returns, so s may
        // go out of scope while the operation runs.
        return Begin<msc::ISessionManager*>(
            s.fixed, scripted,
            [](msc::ISessionManager*& result) {
                result = &(new Manager)->iface;
                return S_OK;
            },
            out);
    }

    static constexpr msc::IActivationFactoryVtbl kVtbl = {
        U::QueryInterface,      U::AddRef,        U::Release,      U::GetIids,
        U::GetRuntimeClassName, U::GetTrustLevel, ActivateInstance};
    static constexpr msc::ISessionManagerStaticsVtbl kStaticsVtbl = {
        StaticsQueryInterface,      StaticsAddRef,        StaticsRelease, StaticsGetIids,
        StaticsGetRuntimeClassName, StaticsGetTrustLevel, RequestAsync};
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI
    DllGetActivationFactory(HSTRING classId, msc::IActivationFactory** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    // Must come first: the class name is read through g_stringBuffer, and the objects made from
    // here on use the other calls.
    if (!BindCombase()) return E_UNEXPECTED;
    UINT32 length = 0;
    const wchar_t* name = g_stringBuffer(classId, &length);
    // The length is compared first, and then the characters, by value and with case counting;
    // another class name gets the error by which a loader knows that this DLL does not serve it.
    if (length != msc::kManagerClassLength || !name ||
        CompareStringOrdinal(name, static_cast<int>(length), msc::kManagerClass,
                             static_cast<int>(msc::kManagerClassLength), FALSE) != CSTR_EQUAL)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Operations complete on threads of this DLL, which may outlive every object a client still
    // holds: the DLL stays loaded for the life of the process.
    HMODULE self = nullptr;
    // The flag makes the function's address, rather than a file name, pick the module, so the DLL
    // may be registered under another name.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&DllGetActivationFactory), &self);
    *factory = &(new Factory)->iface;
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() {
    // Refuses each time, in keeping with the pin set above: a worker or the watching thread may
    // still be running this DLL's code.
    return S_FALSE;
}
