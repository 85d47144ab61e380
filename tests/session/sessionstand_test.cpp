// The stand-in of the media session service as a client of the service sees it, through Wine's
// RoGetActivationFactory and the binary interface of players/tern/media_session.h: the operations'
// rules (results only once completed, a handler set late called at once, one handler, cancel), the
// agile objects, and the session it reads from the simulated player. The driver's suites stand on
// these rules, so they are held here to what the service does.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "media_session.h"
#include "paths.h"
#include "session_protocol.h"
#include "sim_process.h"

namespace {

// GetResults is expected to give this code while the operation is still Started.
constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);
// put_Completed is expected to give this code on a second set, even when the handler is the same
// one as before.
constexpr HRESULT kIllegalDelegateAssignment = static_cast<HRESULT>(0x80000018);

template <class F>
F Bind(HMODULE module, const char* name) {
    // The step through void* keeps the compiler from warning about a cast between unlike function
    // types. A missing export comes out as null, which SetUp checks for all five names at once.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A completion handler that counts its calls and keeps the last status and thread.
template <class T>
struct Handler {
    using I = msc::AsyncOperationCompletedHandler<T>;
    static HRESULT STDMETHODCALLTYPE QueryInterface(I* self, REFIID iid, void** out) {
        // Only these two identities are claimed, so a query for any other id gets E_NOINTERFACE
        // and a null out pointer. The agile one says that the handler may be called on any thread
        // without marshalling.
        bool mine = msc::SameGuid(iid, msc::IID_IUnknown) || msc::SameGuid(iid, msc::IID_IAgileObject);
        *out = mine ? self : nullptr;
        if (mine) AddRef(self);
        return mine ? S_OK : E_NOINTERFACE;
    }
    // The cast works because iface is the first member, so its address is also the Handler's; keep
    // it first. The count deletes nothing at zero, since the tests keep handlers on the stack. It
    // starts at 1 for the test's own hold, and a value above 1 means that an operation still keeps
    // a reference.
    static ULONG STDMETHODCALLTYPE AddRef(I* self) { return ++reinterpret_cast<Handler*>(self)->refs; }
    static ULONG STDMETHODCALLTYPE Release(I* self) { return --reinterpret_cast<Handler*>(self)->refs; }
    static HRESULT STDMETHODCALLTYPE Invoke(I* self, msc::IAsyncOperation<T>* /*op*/,
                                            msc::AsyncStatus status) {
        auto* h = reinterpret_cast<Handler*>(self);
        h->status = status;
        h->thread = GetCurrentThreadId();
        // Counted last: a test that waits for calls to reach 1 then reads status and thread, which
        // must already be stored.
        ++h->calls;
        return S_OK;
    }
    static constexpr msc::AsyncOperationCompletedHandlerVtbl<T> kVtbl = {QueryInterface, AddRef, Release,
                                                                         Invoke};
    I iface{&kVtbl};
    std::atomic<LONG> refs{1};
    std::atomic<int> calls{0};
    std::atomic<msc::AsyncStatus> status{msc::AsyncStatus::Started};
    std::atomic<DWORD> thread{0};
};

template <class T>
msc::AsyncStatus StatusOf(msc::IAsyncOperation<T>* op) {
    msc::IAsyncInfo* info = nullptr;
    // Started is what a failed query leaves behind, so a loop that waits for Completed or Error
    // goes on waiting instead of taking the failure for an end.
    msc::AsyncStatus status = msc::AsyncStatus::Started;
    EXPECT_EQ(msc::QueryInterface(op, msc::IID_IAsyncInfo, &info), S_OK);
    if (info) {
        info->lpVtbl->get_Status(info, &status);
        msc::Release(info);
    }
    return status;
}

class Stand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(combase, nullptr);
        auto initialize = Bind<msc::RoInitializeFn>(combase, "RoInitialize");
        auto factory = Bind<msc::RoGetActivationFactoryFn>(combase, "RoGetActivationFactory");
        createString = Bind<msc::WindowsCreateStringFn>(combase, "WindowsCreateString");
        deleteString = Bind<msc::WindowsDeleteStringFn>(combase, "WindowsDeleteString");
        rawBuffer = Bind<msc::WindowsGetStringRawBufferFn>(combase, "WindowsGetStringRawBuffer");
        ASSERT_TRUE(initialize && factory && createString && deleteString && rawBuffer);
        // Any success code will do: RoInitialize answers S_FALSE on a thread that is already
        // initialized, as an earlier test in the same process leaves it. It has to come before the
        // factory call.
        ASSERT_TRUE(SUCCEEDED(initialize(msc::kRoInitMultithreaded)));
        HSTRING name = nullptr;
        ASSERT_EQ(createString(msc::kManagerClass, msc::kManagerClassLength, &name), S_OK);
        HRESULT hr = factory(name, msc::IID_ISessionManagerStatics, reinterpret_cast<void**>(&statics));
        // Deleted before the result is checked, because a failed ASSERT returns from SetUp and
        // would leave the string behind.
        deleteString(name);
        ASSERT_EQ(hr, S_OK) << "is the stand-in registered?";
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that failed, so each pointer may still be null.
        if (manager) msc::Release(manager);
        if (statics) msc::Release(statics);
        if (player.started()) player.Close(FindWindowA(sim::kSessionClass, nullptr));
    }

    void StartPlayer(const std::string& options) {
        ASSERT_TRUE(player.Start(DistPath("simplayer.exe"), "--player tern --lifetime 60 " + options));
        ASSERT_NE(player.WaitWindow(sim::kSessionClass), nullptr);
    }

    // The manager, from RequestAsync through its handler.
    void GetManager() {
        // A failed ASSERT in here returns from this helper alone and the test body goes on, which
        // is why NoPlayerNoSession checks manager again.
        msc::IAsyncOperation<msc::ISessionManager*>* op = nullptr;
        ASSERT_EQ(statics->lpVtbl->RequestAsync(statics, &op), S_OK);
        Handler<msc::ISessionManager*> h;
        ASSERT_EQ(op->lpVtbl->put_Completed(op, &h.iface), S_OK);
        // The handler lives on this stack frame, so the helper must not return before the
        // operation has called it and let it go.
        ASSERT_TRUE(WaitUntil([&] { return h.calls == 1; }));
        EXPECT_EQ(h.status, msc::AsyncStatus::Completed);
        ASSERT_EQ(op->lpVtbl->GetResults(op, &manager), S_OK);
        // The operation goes first, so that the count below shows whether it gave back its
        // reference: 1 is the test's own hold.
        msc::Release(op);
        EXPECT_EQ(h.refs, 1) << "the operation still holds its handler";
    }

    // The caller owns the reference it gets. No session is not an error: the call still answers
    // S_OK, with a null pointer.
    msc::ISession* Current() {
        msc::ISession* session = nullptr;
        EXPECT_EQ(manager->lpVtbl->GetCurrentSession(manager, &session), S_OK);
        return session;
    }

    // Takes the string over: the characters belong to s, so they are copied before it is deleted
    // and s must not be used afterwards. A null HSTRING is the empty string and gives an empty
    // result.
    std::wstring Text(HSTRING s) {
        UINT32 n = 0;
        const wchar_t* p = rawBuffer(s, &n);
        std::wstring text(p ? p : L"", n);
        deleteString(s);
        return text;
    }

    // Takes the module if it is already loaded and loads it otherwise. It is never freed here, so
    // the function pointers bound from it stay valid for the whole test.
    HMODULE combase =
        GetModuleHandleW(L"combase.dll") ? GetModuleHandleW(L"combase.dll") : LoadLibraryW(L"combase.dll");
    msc::WindowsCreateStringFn createString = nullptr;
    msc::WindowsDeleteStringFn deleteString = nullptr;
    msc::WindowsGetStringRawBufferFn rawBuffer = nullptr;
    msc::ISessionManagerStatics* statics = nullptr;
    msc::ISessionManager* manager = nullptr;
    SimProcess player;
};

TEST_F(Stand, NoPlayerNoSession) {
    GetManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Current(), nullptr);
    msc::IVectorView<msc::ISession*>* sessions = nullptr;
    ASSERT_EQ(manager->lpVtbl->GetSessions(manager, &sessions), S_OK);
    // Starts at 9 so that a get_Size that writes nothing cannot pass for an empty list.
    UINT32 size = 9;
    sessions->lpVtbl->get_Size(sessions, &size);
    EXPECT_EQ(size, 0u);
    msc::Release(sessions);
}

// Results only once completed; the handler of a late answer is called on another thread; one set
// after the end is called at once, on the caller's thread; a second one is refused.
TEST_F(Stand, OperationsFollowTheRules) {
    // The 400 ms delay leaves time for the checks made while the operation is still Started: the
    // early GetResults, the status, and both calls of put_Completed.
    StartPlayer("--session-answer late --session-delay 400 --session-scope properties");
    GetManager();
    msc::ISession* session = Current();
    ASSERT_NE(session, nullptr);
    msc::IUnknown* agile = nullptr;
    EXPECT_EQ(msc::QueryInterface(session, msc::IID_IAgileObject, &agile), S_OK);
    if (agile) msc::Release(agile);

    msc::IAsyncOperation<msc::IMediaProperties*>* op = nullptr;
    ASSERT_EQ(session->lpVtbl->TryGetMediaPropertiesAsync(session, &op), S_OK);
    msc::IMediaProperties* properties = nullptr;
    EXPECT_EQ(op->lpVtbl->GetResults(op, &properties), kIllegalMethodCall);
    EXPECT_EQ(StatusOf(op), msc::AsyncStatus::Started);
    Handler<msc::IMediaProperties*> late;
    ASSERT_EQ(op->lpVtbl->put_Completed(op, &late.iface), S_OK);
    // The same handler is refused too: what counts is that one has been set, not which.
    EXPECT_EQ(op->lpVtbl->put_Completed(op, &late.iface), kIllegalDelegateAssignment);
    ASSERT_TRUE(WaitUntil([&] { return late.calls == 1; }));
    EXPECT_EQ(late.status, msc::AsyncStatus::Completed);
    // This thread was only polling in WaitUntil, so the call had to come from another one.
    EXPECT_NE(late.thread, GetCurrentThreadId());
    ASSERT_EQ(op->lpVtbl->GetResults(op, &properties), S_OK);
    HSTRING title = nullptr, artist = nullptr;
    properties->lpVtbl->get_Title(properties, &title);
    properties->lpVtbl->get_Artist(properties, &artist);
    EXPECT_EQ(Text(title), L"Harbour Lights");
    EXPECT_EQ(Text(artist), L"Nadia Vell");
    msc::Release(properties);
    msc::Release(op);

    // A completed command, its handler set afterwards.
    msc::IAsyncOperation<msc::Boolean>* command = nullptr;
    ASSERT_EQ(session->lpVtbl->TryPauseAsync(session, &command), S_OK);
    // Polls the status instead of setting a handler, so that put_Completed below finds the
    // operation already ended.
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(command) == msc::AsyncStatus::Completed; }));
    Handler<msc::Boolean> after;
    ASSERT_EQ(command->lpVtbl->put_Completed(command, &after.iface), S_OK);
    // Checked without a wait: the handler must have run inside put_Completed, before it returned.
    EXPECT_EQ(after.calls, 1);
    EXPECT_EQ(after.thread, GetCurrentThreadId());
    msc::Boolean accepted = 0;
    EXPECT_EQ(command->lpVtbl->GetResults(command, &accepted), S_OK);
    EXPECT_EQ(accepted, 1);
    msc::Release(command);

    msc::IPlaybackInfo* info = nullptr;
    // Read after the command completed, so the new state must already show in a fresh playback
    // info.
    ASSERT_EQ(session->lpVtbl->GetPlaybackInfo(session, &info), S_OK);
    msc::PlaybackStatus status{};
    info->lpVtbl->get_PlaybackStatus(info, &status);
    EXPECT_EQ(status, msc::PlaybackStatus::Paused);
    msc::Release(info);
    msc::Release(session);
}

// Never answered: cancelled, its handler is called once with Canceled; an error ends in Error with
// the script's code; the session of a player that has gone answers as a disconnected proxy.
TEST_F(Stand, CancelErrorAndGone) {
    StartPlayer("--session-answer never --session-scope commands");
    GetManager();
    msc::ISession* session = Current();
    ASSERT_NE(session, nullptr);
    msc::IAsyncOperation<msc::Boolean>* op = nullptr;
    ASSERT_EQ(session->lpVtbl->TryPlayAsync(session, &op), S_OK);
    Handler<msc::Boolean> h;
    ASSERT_EQ(op->lpVtbl->put_Completed(op, &h.iface), S_OK);
    // Gives a wrong early answer 200 ms to arrive before the count is checked.
    Sleep(200);
    EXPECT_EQ(h.calls, 0);
    msc::IAsyncInfo* info = nullptr;
    ASSERT_EQ(msc::QueryInterface(op, msc::IID_IAsyncInfo, &info), S_OK);
    EXPECT_EQ(info->lpVtbl->Cancel(info), S_OK);
    // No wait here either: Cancel itself must have called the handler by the time it returns.
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(h.status, msc::AsyncStatus::Canceled);
    // Unlike in GetManager, the operation is still alive here, so it must drop its handler once it
    // has called it and not only when it is destroyed itself.
    EXPECT_EQ(h.refs, 1) << "a cancelled operation still holds its handler";
    msc::Boolean accepted = 0;
    // Any failure will do; the exact code is left open.
    EXPECT_NE(op->lpVtbl->GetResults(op, &accepted), S_OK);
    msc::Release(info);
    msc::Release(op);
    msc::Release(session);
    player.Close(FindWindowA(sim::kSessionClass, nullptr));

    StartPlayer("--session-answer error --session-error 0x80070005");
    // The manager dates from the first player. It is kept on purpose and must find the session of
    // the second one.
    session = Current();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->lpVtbl->TryStopAsync(session, &op), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(op) == msc::AsyncStatus::Error; }));
    ASSERT_EQ(msc::QueryInterface(op, msc::IID_IAsyncInfo, &info), S_OK);
    HRESULT code = S_OK;
    info->lpVtbl->get_ErrorCode(info, &code);
    EXPECT_EQ(code, static_cast<HRESULT>(0x80070005));
    msc::Release(info);
    msc::Release(op);

    // The session object is still held while its player goes, which is the case tested: the call
    // must fail as disconnected and leave the out pointer null.
    player.Kill();
    msc::IPlaybackInfo* playback = nullptr;
    EXPECT_EQ(session->lpVtbl->GetPlaybackInfo(session, &playback), RPC_E_DISCONNECTED);
    EXPECT_EQ(playback, nullptr);
    // The manager outlives the player: Current also expects S_OK from it, now with no session.
    EXPECT_EQ(Current(), nullptr);
    msc::Release(session);
}

}  // namespace
