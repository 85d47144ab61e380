// The binary interface of the system media session service (Windows.Media.Control) for raw COM:
// identifiers, values and every interface the driver and the test service use, as C-layout structs in
// vtable order. Constants only, no code that runs before it is called: usable inside a DLL without a
// runtime. Shared by tern.dll and the service's stand-in (tools/sessionstand).
//
// Each object is `struct IFoo { const IFooVtbl* lpVtbl; }` and is called as
// `p->lpVtbl->Method(p, ...)`. The names here are short; the Windows names are in the comments.
// The structs live in the namespace `msc` so that IUnknown and IInspectable do not meet the C++
// classes of the same names in the platform's headers: qualify them, do not `using` the namespace.
#pragma once

#include <windows.h>
#include <eventtoken.h>
#include <hstring.h>

namespace msc {

// ---- Identifiers -------------------------------------------------------------------------------

// Field-wise, since memcmp (and with it IsEqualGUID) is not there in a DLL without a runtime.
constexpr bool SameGuid(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

// clang-format off
// Base interfaces.
constexpr GUID IID_IUnknown           = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IInspectable       = {0xaf86e2e0, 0xb12d, 0x4c6a, {0x9c, 0x5a, 0xd7, 0xaa, 0x65, 0x10, 0x1e, 0x90}};
constexpr GUID IID_IActivationFactory = {0x00000035, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IAgileObject       = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};
constexpr GUID IID_IAsyncInfo         = {0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The generics' own identifiers (PIIDs), from which the instantiations below are derived.
constexpr GUID PIID_IAsyncOperation                 = {0x9fc2b0bb, 0xe446, 0x44e2, {0xaa, 0x61, 0x9c, 0xab, 0x8f, 0x63, 0x6a, 0xf2}};
constexpr GUID PIID_AsyncOperationCompletedHandler  = {0xfcdcf02c, 0xe5d8, 0x4478, {0x91, 0x5a, 0x4d, 0x90, 0xb7, 0x4b, 0x83, 0xa5}};
constexpr GUID PIID_IVectorView                     = {0xbbe1fa4c, 0xb0e3, 0x4583, {0xba, 0xef, 0x1f, 0x1b, 0x2e, 0x48, 0x3e, 0x56}};
constexpr GUID PIID_IReference                      = {0x61c17706, 0x2d65, 0x11e0, {0x9a, 0xe8, 0xd4, 0x85, 0x64, 0x01, 0x54, 0x72}};
constexpr GUID PIID_TypedEventHandler               = {0x9de1c534, 0x6ae1, 0x11e0, {0x84, 0xe1, 0x18, 0xa9, 0x05, 0xbc, 0xc5, 0x3f}};

// Windows.Media.Control: IGlobalSystemMediaTransportControlsSession<X> as I<X>.
constexpr GUID IID_ISessionManagerStatics = {0x2050c4ee, 0x11a0, 0x57de, {0xae, 0xd7, 0xc9, 0x7c, 0x70, 0x33, 0x82, 0x45}};
constexpr GUID IID_ISessionManager        = {0xcace8eac, 0xe86e, 0x504a, {0xab, 0x31, 0x5f, 0xf8, 0xff, 0x1b, 0xce, 0x49}};
constexpr GUID IID_ISession               = {0x7148c835, 0x9b14, 0x5ae2, {0xab, 0x85, 0xdc, 0x9b, 0x1c, 0x14, 0xe1, 0xa8}};
constexpr GUID IID_IMediaProperties       = {0x68856cf6, 0xadb4, 0x54b2, {0xac, 0x16, 0x05, 0x83, 0x79, 0x07, 0xac, 0xb6}};
constexpr GUID IID_IPlaybackInfo          = {0x94b4b6cf, 0xe8ba, 0x51ad, {0x87, 0xa7, 0xc1, 0x0a, 0xde, 0x10, 0x61, 0x27}};
constexpr GUID IID_IPlaybackControls      = {0x6501a3e6, 0xbc7a, 0x503a, {0xbb, 0x1b, 0x68, 0xf1, 0x58, 0xf3, 0xfb, 0x03}};
constexpr GUID IID_ITimelineProperties    = {0xede34136, 0x6f25, 0x588d, {0x8e, 0xcf, 0xea, 0x5b, 0x67, 0x35, 0xaa, 0xa5}};

// The instantiations, each a name-based UUID of its signature (tests/mediasession/iids.py recomputes them).
// pinterface({PIID_IAsyncOperation};rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager;{IID_ISessionManager}))
constexpr GUID IID_IAsyncOperation_SessionManager                = {0x3eec115e, 0x7346, 0x5c27, {0x8c, 0x5f, 0xda, 0x78, 0x51, 0x4a, 0x27, 0x7b}};
// pinterface({PIID_AsyncOperationCompletedHandler};rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager;{IID_ISessionManager}))
constexpr GUID IID_AsyncOperationCompletedHandler_SessionManager = {0x10f0074e, 0x923d, 0x5510, {0x8f, 0x4a, 0xdd, 0xe3, 0x77, 0x54, 0xca, 0x0e}};
// pinterface({PIID_IAsyncOperation};rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties;{IID_IMediaProperties}))
constexpr GUID IID_IAsyncOperation_MediaProperties                = {0xb185e6f3, 0xe0d8, 0x51cb, {0x91, 0x3f, 0xc9, 0x8d, 0x48, 0xc9, 0x3c, 0x46}};
// pinterface({PIID_AsyncOperationCompletedHandler};rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties;{IID_IMediaProperties}))
constexpr GUID IID_AsyncOperationCompletedHandler_MediaProperties = {0x84593a3d, 0x951a, 0x55b6, {0x83, 0x53, 0x52, 0x05, 0xe5, 0x77, 0x79, 0x7b}};
// pinterface({PIID_IAsyncOperation};b1)
constexpr GUID IID_IAsyncOperation_Boolean                        = {0xcdb5efb3, 0x5788, 0x509d, {0x9b, 0xe1, 0x71, 0xcc, 0xb8, 0xa3, 0x36, 0x2a}};
// pinterface({PIID_AsyncOperationCompletedHandler};b1)
constexpr GUID IID_AsyncOperationCompletedHandler_Boolean         = {0xc1d3d1a2, 0xae17, 0x5a5f, {0xb5, 0xa2, 0xbd, 0xcc, 0x88, 0x44, 0x88, 0x9a}};
// pinterface({PIID_IVectorView};rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSession;{IID_ISession}))
constexpr GUID IID_IVectorView_Session                            = {0x9b2672da, 0x5088, 0x5a1d, {0xac, 0xd9, 0xa3, 0xfc, 0x5e, 0xf1, 0xcf, 0xa4}};
// pinterface({PIID_IReference};enum(Windows.Media.MediaPlaybackAutoRepeatMode;i4))
constexpr GUID IID_IReference_AutoRepeatMode                      = {0x50a7f41f, 0x58d5, 0x5c4d, {0x94, 0x75, 0x8d, 0xd1, 0xac, 0xd6, 0x58, 0x36}};
// pinterface({PIID_IReference};enum(Windows.Media.MediaPlaybackType;i4))
constexpr GUID IID_IReference_PlaybackType                        = {0xe289f7d8, 0x6ba7, 0x50ab, {0x9f, 0x13, 0x6e, 0x4e, 0x51, 0xd1, 0x5c, 0xa4}};
// pinterface({PIID_IReference};b1)
constexpr GUID IID_IReference_Boolean                             = {0x3c00fd60, 0x2950, 0x5939, {0xa2, 0x1a, 0x2d, 0x12, 0xc5, 0xa0, 0x1b, 0x8a}};
// pinterface({PIID_IReference};f8)
constexpr GUID IID_IReference_Double                              = {0x2f2d6c29, 0x5473, 0x5f3e, {0x92, 0xe7, 0x96, 0x57, 0x2b, 0xb9, 0x90, 0xe2}};

// The change events' delegates, TypedEventHandler<Sender, Args> (tests/mediasession/iids.py recomputes
// them), and the default interfaces of their argument classes.
constexpr GUID IID_CurrentSessionChangedHandler   = {0x228bd0ed, 0x1fa2, 0x5e9b, {0xa6, 0xec, 0x42, 0x56, 0x61, 0x73, 0x10, 0x3b}};
constexpr GUID IID_TimelinePropertiesChangedHandler = {0xe8bf62af, 0xfac1, 0x5fff, {0x90, 0x53, 0x0b, 0xf1, 0x91, 0xae, 0x77, 0x7e}};
constexpr GUID IID_PlaybackInfoChangedHandler     = {0x2bdf1426, 0xd41f, 0x5896, {0x89, 0x7f, 0xef, 0xc0, 0xb0, 0xfa, 0x73, 0x92}};
constexpr GUID IID_MediaPropertiesChangedHandler  = {0x0f2ce2b7, 0xafa7, 0x5ed0, {0x8c, 0xb6, 0x8c, 0x40, 0xcf, 0x9b, 0x3a, 0x5f}};
constexpr GUID IID_CurrentSessionChangedEventArgs     = {0x6969cb39, 0x0bfa, 0x5fe0, {0x8d, 0x73, 0x09, 0xcc, 0x5e, 0x54, 0x08, 0xe1}};
constexpr GUID IID_TimelinePropertiesChangedEventArgs = {0x29033a2f, 0xc923, 0x5a77, {0xbc, 0xaf, 0x05, 0x5f, 0xf4, 0x15, 0xad, 0x32}};
constexpr GUID IID_PlaybackInfoChangedEventArgs       = {0x786756c2, 0xbc0d, 0x50a5, {0x88, 0x07, 0x05, 0x42, 0x91, 0xfe, 0xf1, 0x39}};
constexpr GUID IID_MediaPropertiesChangedEventArgs    = {0x7d3741cb, 0xadf0, 0x5cef, {0x91, 0xba, 0xcf, 0xab, 0xcd, 0xd7, 0x76, 0x78}};
// clang-format on

// The runtime class that is activated; its factory answers IID_ISessionManagerStatics.
constexpr wchar_t kManagerClass[] = L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";
constexpr UINT32 kManagerClassLength = sizeof(kManagerClass) / sizeof(kManagerClass[0]) - 1;

// ---- Values ------------------------------------------------------------------------------------

// RoInitialize's argument.
constexpr INT32 kRoInitMultithreaded = 1;

enum class AsyncStatus : INT32 { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

// GlobalSystemMediaTransportControlsSessionPlaybackStatus.
enum class PlaybackStatus : INT32 {
    Closed   = 0,
    Opened   = 1,
    Changing = 2,
    Stopped  = 3,
    Playing  = 4,
    Paused   = 5
};

// Windows.Media.MediaPlaybackAutoRepeatMode.
enum class AutoRepeatMode : INT32 { None = 0, Track = 1, List = 2 };

// Windows.Media.MediaPlaybackType.
enum class PlaybackType : INT32 { Unknown = 0, Music = 1, Video = 2, Image = 3 };

// The Windows Runtime's one-byte boolean, 0 or 1.
using Boolean = unsigned char;

// TimeSpan and DateTime travel as one INT64 of 100 ns units; a DateTime counts from 1601-01-01 UTC,
// the FILETIME epoch.
using Ticks                     = INT64;
constexpr Ticks kTicksPerSecond = 10000000;

using ::EventRegistrationToken;

// ---- combase, bound at run time ----------------------------------------------------------------

struct IActivationFactory;

using RoInitializeFn              = HRESULT(WINAPI*)(INT32 initType);
using RoUninitializeFn            = void(WINAPI*)();
using RoGetActivationFactoryFn    = HRESULT(WINAPI*)(HSTRING classId, REFIID iid, void** factory);
using WindowsCreateStringFn       = HRESULT(WINAPI*)(LPCWSTR text, UINT32 length, HSTRING* string);
using WindowsDeleteStringFn       = HRESULT(WINAPI*)(HSTRING string);
using WindowsGetStringRawBufferFn = PCWSTR(WINAPI*)(HSTRING string, UINT32* length);
// What a DLL that provides a runtime class exports, and RoGetActivationFactory calls.
using DllGetActivationFactoryFn = HRESULT(WINAPI*)(HSTRING classId, IActivationFactory** factory);

// ---- Interfaces --------------------------------------------------------------------------------

// The first three slots of every interface and the next three of every IInspectable one.
// Self names a type, and a type in parentheses is no declaration.
// NOLINTBEGIN(bugprone-macro-parentheses)
// clang-format off
#define MSC_UNKNOWN_METHODS(Self)                                                  \
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self* self, REFIID iid, void** out); \
    ULONG(STDMETHODCALLTYPE* AddRef)(Self* self);                                  \
    ULONG(STDMETHODCALLTYPE* Release)(Self* self);
#define MSC_INSPECTABLE_METHODS(Self)                                                  \
    MSC_UNKNOWN_METHODS(Self)                                                          \
    HRESULT(STDMETHODCALLTYPE* GetIids)(Self* self, ULONG* count, IID** iids);         \
    HRESULT(STDMETHODCALLTYPE* GetRuntimeClassName)(Self* self, HSTRING* className);  \
    HRESULT(STDMETHODCALLTYPE* GetTrustLevel)(Self* self, INT32* trustLevel);
// clang-format on
// NOLINTEND(bugprone-macro-parentheses)
#define MSC_METHOD(name, ...) HRESULT(STDMETHODCALLTYPE* name)(__VA_ARGS__)

struct IUnknown;
struct IUnknownVtbl {
    MSC_UNKNOWN_METHODS(IUnknown)
};
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};

struct IInspectable;
struct IInspectableVtbl {
    MSC_INSPECTABLE_METHODS(IInspectable)
};
struct IInspectable {
    const IInspectableVtbl* lpVtbl;
};

struct IActivationFactoryVtbl {
    MSC_INSPECTABLE_METHODS(IActivationFactory)
    MSC_METHOD(ActivateInstance, IActivationFactory* self, IInspectable** instance);
};
struct IActivationFactory {
    const IActivationFactoryVtbl* lpVtbl;
};

// IAgileObject has IUnknown's methods only: answering its IID says "call me from any apartment".

struct IAsyncInfo;
struct IAsyncInfoVtbl {
    MSC_INSPECTABLE_METHODS(IAsyncInfo)
    MSC_METHOD(get_Id, IAsyncInfo* self, UINT32* id);
    MSC_METHOD(get_Status, IAsyncInfo* self, AsyncStatus* status);
    MSC_METHOD(get_ErrorCode, IAsyncInfo* self, HRESULT* errorCode);
    MSC_METHOD(Cancel, IAsyncInfo* self);
    MSC_METHOD(Close, IAsyncInfo* self);
};
struct IAsyncInfo {
    const IAsyncInfoVtbl* lpVtbl;
};

// The generics, one struct per T; the IIDs above name the instantiations used.
template <class T>
struct IAsyncOperation;
template <class T>
struct AsyncOperationCompletedHandler;

// A delegate: IUnknown's three methods, then Invoke.
template <class T>
struct AsyncOperationCompletedHandlerVtbl {
    MSC_UNKNOWN_METHODS(AsyncOperationCompletedHandler<T>)
    MSC_METHOD(Invoke, AsyncOperationCompletedHandler<T>* self, IAsyncOperation<T>* operation,
               AsyncStatus status);
};
template <class T>
struct AsyncOperationCompletedHandler {
    const AsyncOperationCompletedHandlerVtbl<T>* lpVtbl;
};

// Also answers IID_IAsyncInfo. GetResults is valid only once the status is Completed; a handler put
// on an operation that has completed already is invoked at once.
template <class T>
struct IAsyncOperationVtbl {
    MSC_INSPECTABLE_METHODS(IAsyncOperation<T>)
    MSC_METHOD(put_Completed, IAsyncOperation<T>* self, AsyncOperationCompletedHandler<T>* handler);
    MSC_METHOD(get_Completed, IAsyncOperation<T>* self, AsyncOperationCompletedHandler<T>** handler);
    MSC_METHOD(GetResults, IAsyncOperation<T>* self, T* results);
};
template <class T>
struct IAsyncOperation {
    const IAsyncOperationVtbl<T>* lpVtbl;
};

template <class T>
struct IVectorView;
template <class T>
struct IVectorViewVtbl {
    MSC_INSPECTABLE_METHODS(IVectorView<T>)
    MSC_METHOD(GetAt, IVectorView<T>* self, UINT32 index, T* item);
    MSC_METHOD(get_Size, IVectorView<T>* self, UINT32* size);
    MSC_METHOD(IndexOf, IVectorView<T>* self, T item, UINT32* index, Boolean* found);
    MSC_METHOD(GetMany, IVectorView<T>* self, UINT32 start, UINT32 capacity, T* items, UINT32* count);
};
template <class T>
struct IVectorView {
    const IVectorViewVtbl<T>* lpVtbl;
};

// A boxed value; a null IReference means the application did not say.
template <class T>
struct IReference;
template <class T>
struct IReferenceVtbl {
    MSC_INSPECTABLE_METHODS(IReference<T>)
    MSC_METHOD(get_Value, IReference<T>* self, T* value);
};
template <class T>
struct IReference {
    const IReferenceVtbl<T>* lpVtbl;
};

// An event's delegate, TypedEventHandler<Sender, Args>: IUnknown's three, then Invoke with both
// arguments borrowed.
struct IEventHandler;
struct IEventHandlerVtbl {
    MSC_UNKNOWN_METHODS(IEventHandler)
    MSC_METHOD(Invoke, IEventHandler* self, IInspectable* sender, IInspectable* args);
};
struct IEventHandler {
    const IEventHandlerVtbl* lpVtbl;
};

struct ISessionManager;
struct ISession;
struct IMediaProperties;
struct IPlaybackInfo;
struct IPlaybackControls;
struct ITimelineProperties;

// IGlobalSystemMediaTransportControlsSessionManagerStatics.
struct ISessionManagerStatics;
struct ISessionManagerStaticsVtbl {
    MSC_INSPECTABLE_METHODS(ISessionManagerStatics)
    MSC_METHOD(RequestAsync, ISessionManagerStatics* self, IAsyncOperation<ISessionManager*>** operation);
};
struct ISessionManagerStatics {
    const ISessionManagerStaticsVtbl* lpVtbl;
};

// IGlobalSystemMediaTransportControlsSessionManager. The events' handlers are typed delegates that
// nothing here implements: they pass as IUnknown.
struct ISessionManagerVtbl {
    MSC_INSPECTABLE_METHODS(ISessionManager)
    MSC_METHOD(GetCurrentSession, ISessionManager* self, ISession** session);  // null: none
    MSC_METHOD(GetSessions, ISessionManager* self, IVectorView<ISession*>** sessions);
    MSC_METHOD(add_CurrentSessionChanged, ISessionManager* self, IUnknown* handler,
               EventRegistrationToken* token);
    MSC_METHOD(remove_CurrentSessionChanged, ISessionManager* self, EventRegistrationToken token);
    MSC_METHOD(add_SessionsChanged, ISessionManager* self, IUnknown* handler, EventRegistrationToken* token);
    MSC_METHOD(remove_SessionsChanged, ISessionManager* self, EventRegistrationToken token);
};
struct ISessionManager {
    const ISessionManagerVtbl* lpVtbl;
};

// IGlobalSystemMediaTransportControlsSession.
struct ISessionVtbl {
    MSC_INSPECTABLE_METHODS(ISession)
    MSC_METHOD(get_SourceAppUserModelId, ISession* self, HSTRING* id);
    MSC_METHOD(TryGetMediaPropertiesAsync, ISession* self, IAsyncOperation<IMediaProperties*>** operation);
    MSC_METHOD(GetTimelineProperties, ISession* self, ITimelineProperties** timeline);
    MSC_METHOD(GetPlaybackInfo, ISession* self, IPlaybackInfo** info);
    MSC_METHOD(TryPlayAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryPauseAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryStopAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryRecordAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryFastForwardAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryRewindAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TrySkipNextAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TrySkipPreviousAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryChangeChannelUpAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryChangeChannelDownAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryTogglePlayPauseAsync, ISession* self, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryChangeAutoRepeatModeAsync, ISession* self, AutoRepeatMode mode,
               IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryChangePlaybackRateAsync, ISession* self, double rate, IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryChangeShuffleActiveAsync, ISession* self, Boolean active,
               IAsyncOperation<Boolean>** operation);
    MSC_METHOD(TryChangePlaybackPositionAsync, ISession* self, INT64 ticks,
               IAsyncOperation<Boolean>** operation);
    MSC_METHOD(add_TimelinePropertiesChanged, ISession* self, IUnknown* handler,
               EventRegistrationToken* token);
    MSC_METHOD(remove_TimelinePropertiesChanged, ISession* self, EventRegistrationToken token);
    MSC_METHOD(add_PlaybackInfoChanged, ISession* self, IUnknown* handler, EventRegistrationToken* token);
    MSC_METHOD(remove_PlaybackInfoChanged, ISession* self, EventRegistrationToken token);
    MSC_METHOD(add_MediaPropertiesChanged, ISession* self, IUnknown* handler, EventRegistrationToken* token);
    MSC_METHOD(remove_MediaPropertiesChanged, ISession* self, EventRegistrationToken token);
};
struct ISession {
    const ISessionVtbl* lpVtbl;
};

// IGlobalSystemMediaTransportControlsSessionMediaProperties. The genres (IVectorView<HSTRING>) and
// the thumbnail (IRandomAccessStreamReference) are not used: their identifiers are not given here.
struct IMediaPropertiesVtbl {
    MSC_INSPECTABLE_METHODS(IMediaProperties)
    MSC_METHOD(get_Title, IMediaProperties* self, HSTRING* value);
    MSC_METHOD(get_Subtitle, IMediaProperties* self, HSTRING* value);
    MSC_METHOD(get_AlbumArtist, IMediaProperties* self, HSTRING* value);
    MSC_METHOD(get_Artist, IMediaProperties* self, HSTRING* value);
    MSC_METHOD(get_AlbumTitle, IMediaProperties* self, HSTRING* value);
    MSC_METHOD(get_TrackNumber, IMediaProperties* self, INT32* value);
    MSC_METHOD(get_Genres, IMediaProperties* self, IVectorView<HSTRING>** value);
    MSC_METHOD(get_AlbumTrackCount, IMediaProperties* self, INT32* value);
    MSC_METHOD(get_PlaybackType, IMediaProperties* self, IReference<PlaybackType>** value);
    MSC_METHOD(get_Thumbnail, IMediaProperties* self, IInspectable** value);
};
struct IMediaProperties {
    const IMediaPropertiesVtbl* lpVtbl;
};

// IGlobalSystemMediaTransportControlsSessionPlaybackInfo. Each IReference may be null.
struct IPlaybackInfoVtbl {
    MSC_INSPECTABLE_METHODS(IPlaybackInfo)
    MSC_METHOD(get_Controls, IPlaybackInfo* self, IPlaybackControls** value);
    MSC_METHOD(get_PlaybackStatus, IPlaybackInfo* self, PlaybackStatus* value);
    MSC_METHOD(get_PlaybackType, IPlaybackInfo* self, IReference<PlaybackType>** value);
    MSC_METHOD(get_AutoRepeatMode, IPlaybackInfo* self, IReference<AutoRepeatMode>** value);
    MSC_METHOD(get_PlaybackRate, IPlaybackInfo* self, IReference<double>** value);
    MSC_METHOD(get_IsShuffleActive, IPlaybackInfo* self, IReference<Boolean>** value);
};
struct IPlaybackInfo {
    const IPlaybackInfoVtbl* lpVtbl;
};

// IGlobalSystemMediaTransportControlsSessionPlaybackControls.
struct IPlaybackControlsVtbl {
    MSC_INSPECTABLE_METHODS(IPlaybackControls)
    MSC_METHOD(get_IsPlayEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsPauseEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsStopEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsRecordEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsFastForwardEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsRewindEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsNextEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsPreviousEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsChannelUpEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsChannelDownEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsPlayPauseToggleEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsShuffleEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsRepeatEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsPlaybackRateEnabled, IPlaybackControls* self, Boolean* value);
    MSC_METHOD(get_IsPlaybackPositionEnabled, IPlaybackControls* self, Boolean* value);
};
struct IPlaybackControls {
    const IPlaybackControlsVtbl* lpVtbl;
};

// IGlobalSystemMediaTransportControlsSessionTimelineProperties: TimeSpans, and a DateTime snapshot
// time. The position now is Position + (now - LastUpdatedTime) x rate while playing.
struct ITimelinePropertiesVtbl {
    MSC_INSPECTABLE_METHODS(ITimelineProperties)
    MSC_METHOD(get_StartTime, ITimelineProperties* self, Ticks* value);
    MSC_METHOD(get_EndTime, ITimelineProperties* self, Ticks* value);
    MSC_METHOD(get_MinSeekTime, ITimelineProperties* self, Ticks* value);
    MSC_METHOD(get_MaxSeekTime, ITimelineProperties* self, Ticks* value);
    MSC_METHOD(get_Position, ITimelineProperties* self, Ticks* value);
    MSC_METHOD(get_LastUpdatedTime, ITimelineProperties* self, Ticks* value);
};
struct ITimelineProperties {
    const ITimelinePropertiesVtbl* lpVtbl;
};

#undef MSC_METHOD
#undef MSC_INSPECTABLE_METHODS
#undef MSC_UNKNOWN_METHODS

// The slot counts, as the method order above gives them: a missing or extra slot moves every later one.
constexpr size_t kUnknownSlots     = 3;
constexpr size_t kInspectableSlots = 6;
static_assert(sizeof(IUnknownVtbl) == kUnknownSlots * sizeof(void*));
static_assert(sizeof(IInspectableVtbl) == kInspectableSlots * sizeof(void*));
static_assert(sizeof(IActivationFactoryVtbl) == (kInspectableSlots + 1) * sizeof(void*));
static_assert(sizeof(IAsyncInfoVtbl) == (kInspectableSlots + 5) * sizeof(void*));
static_assert(sizeof(AsyncOperationCompletedHandlerVtbl<Boolean>) == (kUnknownSlots + 1) * sizeof(void*));
static_assert(sizeof(IAsyncOperationVtbl<Boolean>) == (kInspectableSlots + 3) * sizeof(void*));
static_assert(sizeof(IEventHandlerVtbl) == (kUnknownSlots + 1) * sizeof(void*));
static_assert(sizeof(IVectorViewVtbl<ISession*>) == (kInspectableSlots + 4) * sizeof(void*));
static_assert(sizeof(IReferenceVtbl<double>) == (kInspectableSlots + 1) * sizeof(void*));
static_assert(sizeof(ISessionManagerStaticsVtbl) == (kInspectableSlots + 1) * sizeof(void*));
static_assert(sizeof(ISessionManagerVtbl) == (kInspectableSlots + 6) * sizeof(void*));
static_assert(sizeof(ISessionVtbl) == (kInspectableSlots + 25) * sizeof(void*));
static_assert(sizeof(IMediaPropertiesVtbl) == (kInspectableSlots + 10) * sizeof(void*));
static_assert(sizeof(IPlaybackInfoVtbl) == (kInspectableSlots + 6) * sizeof(void*));
static_assert(sizeof(IPlaybackControlsVtbl) == (kInspectableSlots + 15) * sizeof(void*));
static_assert(sizeof(ITimelinePropertiesVtbl) == (kInspectableSlots + 6) * sizeof(void*));
static_assert(sizeof(Boolean) == 1 && sizeof(AutoRepeatMode) == 4 && sizeof(EventRegistrationToken) == 8);

// Calls through any of the interfaces above, whichever its struct.
template <class I>
ULONG AddRef(I* p) {
    return p->lpVtbl->AddRef(p);
}
template <class I>
ULONG Release(I* p) {
    return p->lpVtbl->Release(p);
}
// Releases and clears; a null pointer is left alone.
template <class I>
void ReleaseAndClear(I*& p) {
    if (p) p->lpVtbl->Release(p);
    p = nullptr;
}
template <class Out, class I>
HRESULT QueryInterface(I* p, const GUID& iid, Out** out) {
    *out = nullptr;
    return p->lpVtbl->QueryInterface(p, iid, reinterpret_cast<void**>(out));
}

}  // namespace msc
