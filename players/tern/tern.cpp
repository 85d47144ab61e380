// Whatever plays in the system's media sessions, steered through the session service's current
// session (Windows.Media.Control, through raw COM). No window, no executable of its own: the
// player counts as running while the service has a current session. Every read answers from the
// process's live view of the session (view.h) at once; commands go to its worker and are answered
// within kAnswerMs, or as if nothing were running.
#include "player.h"
#include "view.h"

namespace {

constexpr char kPlayerName[] = "System media session";
constexpr char kExeName[]    = "";

// The service has no volume.
constexpr int kNoVolume = -1;

// What a command waits for the session's answer, and what the reads of a new context may wait for
// the view's first snapshot, counted from InitPlayer.
constexpr DWORD kAnswerMs = 700;

// The host's PlayerContext. The launch guard comes first, as player::LaunchGuarded reads it.
struct Context {
    PlayerContext guard;
    tern::View* view;
    DWORD opened;  // GetTickCount at InitPlayer
};

Context* Of(PlayerContext* ctx) {
    return reinterpret_cast<Context*>(ctx);
}

// What is left of a new context's wait for the first snapshot.
DWORD FirstMs(const Context* c) {
    DWORD spent = GetTickCount() - c->opened;
    return spent < kAnswerMs ? kAnswerMs - spent : 0;
}

// Calls `reader` with the snapshot; a null context reads as no session.
void Read(PlayerContext* ctx, void (*reader)(const tern::Snapshot&, void*), void* sink) {
    Context* c = Of(ctx);
    tern::Read(c ? c->view : nullptr, reader, sink, c ? FirstMs(c) : 0);
}

// One value of the snapshot: 0 without a session.
template <int (*Pick)(const tern::Snapshot&)>
int Value(PlayerContext* ctx) {
    int value = 0;
    Read(
        ctx, [](const tern::Snapshot& s, void* sink) { *static_cast<int*>(sink) = s.current ? Pick(s) : 0; },
        &value);
    return value;
}

int Opened(const tern::Snapshot&) {
    return 1;
}
int Paused(const tern::Snapshot& s) {
    return s.status == tern::Status::Paused;
}
int Position(const tern::Snapshot& s) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return tern::PositionSeconds(
        s, static_cast<INT64>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime));
}
int Length(const tern::Snapshot& s) {
    return tern::LengthSeconds(s);
}

int Send(PlayerContext* ctx, tern::Command command, int value = 0) {
    return ctx ? tern::Send(Of(ctx)->view, command, value, kAnswerMs) : 0;
}

bool Served(int option) {
    return option == PLAYER_OPTION_REPEAT || option == PLAYER_OPTION_SHUFFLE;
}

struct TitleSink {
    void* buffer;
    int capacity;
};

// The W form: cut to capacity - 1 units, a pair cut in two losing its high half.
void CopyTitleW(const tern::Snapshot& s, void* sink) {
    auto* to     = static_cast<TitleSink*>(sink);
    auto* buffer = static_cast<wchar_t*>(to->buffer);
    int length   = s.titleLength < to->capacity - 1 ? s.titleLength : to->capacity - 1;
    if (!s.current) length = 0;
    for (int i = 0; i < length; ++i) buffer[i] = s.title[i];
    buffer[length] = 0;
    player::WholeTitle(buffer, length, to->capacity);
}

// The A form: the system's ANSI conversion ('?' for what the code page lacks), cut to capacity - 1
// bytes.
void CopyTitleA(const tern::Snapshot& s, void* sink) {
    auto* to     = static_cast<TitleSink*>(sink);
    auto* buffer = static_cast<char*>(to->buffer);
    if (!s.current || s.titleLength == 0) return;
    int need = WideCharToMultiByte(CP_ACP, 0, s.title, s.titleLength, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return;
    if (need <= to->capacity - 1) {
        buffer[WideCharToMultiByte(CP_ACP, 0, s.title, s.titleLength, buffer, need, nullptr, nullptr)] = 0;
        return;
    }
    auto* whole = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(need)));
    if (!whole) return;
    WideCharToMultiByte(CP_ACP, 0, s.title, s.titleLength, whole, need, nullptr, nullptr);
    int length = to->capacity - 1;
    for (int i = 0; i < length; ++i) buffer[i] = whole[i];
    buffer[length] = 0;
    HeapFree(GetProcessHeap(), 0, whole);
}

template <typename Unit>
int SongTitle(PlayerContext* ctx, Unit* buffer, int capacity, void (*copy)(const tern::Snapshot&, void*)) {
    if (!buffer || capacity < 1) return 0;
    buffer[0] = 0;
    TitleSink sink{buffer, capacity};
    Read(ctx, copy, &sink);
    return 0;
}

// StartPlayer and StartPlayerW: the shared guard, when no session is current.
int Start(PlayerContext* ctx, const void* path, bool wide) {
    if (Value<Opened>(ctx)) return 1;
    return player::LaunchGuarded(ctx, path, wide);
}

}  // namespace

// A session is not the driver's to close.
PLAYER_API ClosePlayer(PlayerContext*) {
    return 0;
}

PLAYER_API DestroyPlayer(PlayerContext* ctx) {
    if (!ctx) return 0;
    tern::CloseView(Of(ctx)->view);
    HeapFree(GetProcessHeap(), 0, ctx);
    return 0;
}

// Nothing to eject or open through a session. Its body is SetVolume's; kept out of the compiler's
// merging of identical functions, which would leave the debug information without its name.
PLAYER_API __attribute__((no_icf)) Eject(PlayerContext*) {
    return 0;
}

PLAYER_API GetEXE(char* buffer, int) {
    player::CopyName(buffer, kExeName);
    return 0;
}

PLAYER_API GetPlaybackPos(PlayerContext* ctx) {
    return Value<Position>(ctx);
}

PLAYER_API GetPlayerName(char* buffer, int) {
    player::CopyName(buffer, kPlayerName);
    return 0;
}

// Through the pointer: 1 with the value when the application gave it; 0 with 0 stored when it did
// not (unknown), and 0 with nothing stored without a session.
PLAYER_API GetPlayerOptions(PlayerContext* ctx, int option, int* value) {
    if (!Served(option) || !value) return 0;
    // -2: no session; -1: the application did not say.
    int known = -2;
    auto pick = option == PLAYER_OPTION_REPEAT
                    ? [](const tern::Snapshot& s,
                         void* sink) { *static_cast<int*>(sink) = s.current ? s.repeat : -2; }
                    : [](const tern::Snapshot& s, void* sink) {
                          *static_cast<int*>(sink) = s.current ? s.shuffle : -2;
                      };
    Read(ctx, pick, &known);
    if (known == -2) return 0;
    *value = known > 0;
    return known >= 0 ? 1 : 0;
}

PLAYER_API GetSongTitle(PlayerContext* ctx, char* buffer, int capacity) {
    return SongTitle(ctx, buffer, capacity, CopyTitleA);
}

PLAYER_API GetTrackLen(PlayerContext* ctx) {
    return Value<Length>(ctx);
}

PLAYER_API GetVolume(PlayerContext*) {
    return kNoVolume;
}

extern "C" PlayerContext* WINAPI InitPlayer() {
    auto* c = static_cast<Context*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Context)));
    if (!c) return nullptr;
    c->view = tern::OpenView();
    if (!c->view) {
        HeapFree(GetProcessHeap(), 0, c);
        return nullptr;
    }
    c->opened = GetTickCount();
    return &c->guard;
}

PLAYER_API NextTrack(PlayerContext* ctx) {
    return Send(ctx, tern::Command::Next);
}

PLAYER_API PlayPause(PlayerContext* ctx) {
    return Send(ctx, tern::Command::PlayPause);
}

PLAYER_API PrevTrack(PlayerContext* ctx) {
    return Send(ctx, tern::Command::Previous);
}

// 1 when the session accepted the change.
PLAYER_API SetPlayerOptions(PlayerContext* ctx, int option, int value) {
    if (!Served(option)) return 0;
    // Repeat on is the whole list's: the one repeat the hosts know is the player's repeat of its
    // playlist, as in every other driver; Track would be repeat-one.
    if (option == PLAYER_OPTION_REPEAT) return Send(ctx, tern::Command::Repeat, value ? 2 : 0);
    return Send(ctx, tern::Command::Shuffle, value != 0);
}

PLAYER_API SetVolume(PlayerContext*, int) {
    return 0;
}

PLAYER_API StartPlayer(PlayerContext* ctx, const char* path) {
    return Start(ctx, path, false);
}

PLAYER_API Stop(PlayerContext* ctx) {
    return Send(ctx, tern::Command::Stop);
}

PLAYER_API isPaused(PlayerContext* ctx) {
    return Value<Paused>(ctx);
}

PLAYER_API isPlayerOpened(PlayerContext* ctx) {
    return Value<Opened>(ctx);
}

PLAYER_API GetSongTitleW(PlayerContext* ctx, wchar_t* buffer, int capacity) {
    return SongTitle(ctx, buffer, capacity, CopyTitleW);
}

PLAYER_API StartPlayerW(PlayerContext* ctx, const wchar_t* path) {
    return Start(ctx, path, true);
}
