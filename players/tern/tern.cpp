// Whatever plays in the system's media sessions, steered through the session service's current
// session (Windows.Media.Control, through raw COM). No window, no executable of its own: the
// player counts as running while the service has a current session. Every request goes to the
// context's worker and is answered within tern::kAnswerMs, or as if nothing were running.
#include "session.h"

namespace {

constexpr char kPlayerName[] = "System media session";
constexpr char kExeName[]    = "";

// The service has no volume.
constexpr int kNoVolume = -1;

tern::Session* Of(PlayerContext* ctx) {
    return reinterpret_cast<tern::Session*>(ctx);
}

// A request's value; `otherwise` when there is no current session or no answer in time.
int Value(PlayerContext* ctx, tern::Ask what, int arg = 0, int arg2 = 0) {
    tern::Answer a;
    return tern::Request(Of(ctx), what, &a, arg, arg2) ? a.value : 0;
}

bool Served(int option) {
    return option == PLAYER_OPTION_REPEAT || option == PLAYER_OPTION_SHUFFLE;
}

struct TitleSink {
    void* buffer;
    int capacity;
};

// The W form: cut to capacity - 1 units, a pair cut in two losing its high half.
void CopyTitleW(const tern::Answer& a, void* sink) {
    auto* to     = static_cast<TitleSink*>(sink);
    auto* buffer = static_cast<wchar_t*>(to->buffer);
    int length   = a.titleLength < to->capacity - 1 ? a.titleLength : to->capacity - 1;
    for (int i = 0; i < length; ++i) buffer[i] = a.title[i];
    buffer[length] = 0;
    player::WholeTitle(buffer, length, to->capacity);
}

// The A form: the system's ANSI conversion ('?' for what the code page lacks), cut to capacity - 1
// bytes, a double-byte character cut in two left out.
void CopyTitleA(const tern::Answer& a, void* sink) {
    auto* to     = static_cast<TitleSink*>(sink);
    auto* buffer = static_cast<char*>(to->buffer);
    if (a.titleLength == 0) return;
    int need = WideCharToMultiByte(CP_ACP, 0, a.title, a.titleLength, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return;
    if (need <= to->capacity - 1) {
        buffer[WideCharToMultiByte(CP_ACP, 0, a.title, a.titleLength, buffer, need, nullptr, nullptr)] = 0;
        return;
    }
    auto* whole = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(need)));
    if (!whole) return;
    WideCharToMultiByte(CP_ACP, 0, a.title, a.titleLength, whole, need, nullptr, nullptr);
    int length = to->capacity - 1;
    for (int i = 0; i < length; ++i) buffer[i] = whole[i];
    player::BoundTitle(buffer, length, to->capacity);
    HeapFree(GetProcessHeap(), 0, whole);
}

template <typename Unit>
int SongTitle(PlayerContext* ctx, Unit* buffer, int capacity, void (*copy)(const tern::Answer&, void*)) {
    if (!buffer || capacity < 1) return 0;
    buffer[0] = 0;
    TitleSink sink{buffer, capacity};
    tern::Answer a;
    tern::Request(Of(ctx), tern::Ask::Title, &a, 0, 0, copy, &sink);
    return 0;
}

// StartPlayer and StartPlayerW: the shared guard, when no session is current.
int Start(PlayerContext* ctx, const void* path, bool wide) {
    if (Value(ctx, tern::Ask::Opened)) return 1;
    return player::LaunchGuarded(ctx, path, wide);
}

}  // namespace

// A session is not the driver's to close.
PLAYER_API ClosePlayer(PlayerContext*) {
    return 0;
}

PLAYER_API DestroyPlayer(PlayerContext* ctx) {
    if (ctx) tern::Close(Of(ctx));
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
    return Value(ctx, tern::Ask::Position);
}

PLAYER_API GetPlayerName(char* buffer, int) {
    player::CopyName(buffer, kPlayerName);
    return 0;
}

// Through the pointer: 1 with the value when the application gave it; 0 with 0 stored when it did
// not (unknown), and 0 with nothing stored without a session.
PLAYER_API GetPlayerOptions(PlayerContext* ctx, int option, int* value) {
    if (!Served(option) || !value) return 0;
    tern::Answer a;
    if (!tern::Request(Of(ctx), tern::Ask::Option, &a, option)) return 0;
    *value = a.known ? a.value : 0;
    return a.known ? 1 : 0;
}

PLAYER_API GetSongTitle(PlayerContext* ctx, char* buffer, int capacity) {
    return SongTitle(ctx, buffer, capacity, CopyTitleA);
}

PLAYER_API GetTrackLen(PlayerContext* ctx) {
    return Value(ctx, tern::Ask::Length);
}

PLAYER_API GetVolume(PlayerContext*) {
    return kNoVolume;
}

extern "C" PlayerContext* WINAPI InitPlayer() {
    return reinterpret_cast<PlayerContext*>(tern::Open());
}

PLAYER_API NextTrack(PlayerContext* ctx) {
    return Value(ctx, tern::Ask::Next);
}

PLAYER_API PlayPause(PlayerContext* ctx) {
    return Value(ctx, tern::Ask::PlayPause);
}

PLAYER_API PrevTrack(PlayerContext* ctx) {
    return Value(ctx, tern::Ask::Previous);
}

// 1 when the session accepted the change.
PLAYER_API SetPlayerOptions(PlayerContext* ctx, int option, int value) {
    if (!Served(option)) return 0;
    return Value(ctx, tern::Ask::SetOption, option, value != 0);
}

PLAYER_API SetVolume(PlayerContext*, int) {
    return 0;
}

PLAYER_API StartPlayer(PlayerContext* ctx, const char* path) {
    return Start(ctx, path, false);
}

PLAYER_API Stop(PlayerContext* ctx) {
    return Value(ctx, tern::Ask::Stop);
}

PLAYER_API isPaused(PlayerContext* ctx) {
    return Value(ctx, tern::Ask::Paused);
}

PLAYER_API isPlayerOpened(PlayerContext* ctx) {
    return Value(ctx, tern::Ask::Opened);
}

PLAYER_API GetSongTitleW(PlayerContext* ctx, wchar_t* buffer, int capacity) {
    return SongTitle(ctx, buffer, capacity, CopyTitleW);
}

PLAYER_API StartPlayerW(PlayerContext* ctx, const wchar_t* path) {
    return Start(ctx, path, true);
}
