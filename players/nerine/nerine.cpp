// Nerine player, steered through its own main window: one command message whose wParam is the
// command code, times in milliseconds, volume on a 0 to 65535 scale and the title in a window of its
// own. The player has no options.
#include "player.h"

namespace {

constexpr char kWindowClass[] = "Nerine - Main Window";
constexpr char kPlayerName[]  = "Nerine player";
constexpr char kExeName[]     = "nerine.exe";

// Same number as the companions' RCM_PAUSE; an unrelated protocol on a different window.
constexpr UINT NERINE_COMMAND    = WM_USER + 3;
constexpr WPARAM NERINE_ID_CLOSE = 40001;  // a WM_COMMAND id

// Command codes (wParam). lParam is 0 for all but NERINE_SETVOLUME.
enum : WPARAM {
    NERINE_GETSTATE       = 1,
    NERINE_PREV           = 10,
    NERINE_STOP           = 11,
    NERINE_PLAY           = 12,
    NERINE_PAUSE          = 13,  // pauses when playing, resumes when paused
    NERINE_NEXT           = 14,
    NERINE_GETPOSITION    = 19,
    NERINE_SETVOLUME      = 20,
    NERINE_GETVOLUME      = 21,
    NERINE_GETTITLEWINDOW = 25,
    NERINE_GETREMAINING   = 33,
};

constexpr int kStateStopped = 0;
constexpr int kStatePlaying = 1;
constexpr int kStatePaused  = 2;

constexpr int kFullVolume          = 65535;
constexpr int kInterfaceFullVolume = 255;

HWND Nerine() {
    return player::FindPlayerWindow(kWindowClass);
}

// Several exports send without testing the lookup: a send to the null handle fails at once and its
// 0 is taken as the player's answer.
int Command(HWND window, WPARAM code, LPARAM argument = 0) {
    return player::Send(window, NERINE_COMMAND, code, argument);
}

// Milliseconds, signed, truncated toward zero.
int PositionSeconds(int milliseconds) {
    return milliseconds / 1000;
}

// Remaining plus position is the length; the sum is taken unsigned, so it is never negative.
int LengthSeconds(int remaining, int position) {
    return static_cast<int>((static_cast<unsigned>(remaining) + static_cast<unsigned>(position)) / 1000u);
}

// Both directions map 0..255 onto the multiples of 257, so that every interface volume survives a
// round trip. Unclamped; the product wraps in 32 bits and the wrapped value is divided signed.
int VolumeFromNative(int answer) {
    return player::WrapMul(answer, kInterfaceFullVolume) / kFullVolume;
}
int VolumeToNative(int volume) {
    return player::WrapMul(volume, kFullVolume) / kInterfaceFullVolume;
}

// Both forms of the title: WM_GETTEXT goes to the title window through SendMessageA or SendMessageW,
// with the capacity in the form's units.
template <typename Unit>
int SongTitle(Unit* buffer, int capacity, LRESULT(WINAPI* send)(HWND, UINT, WPARAM, LPARAM)) {
    if (!buffer || capacity < 1) return 0;
    buffer[0]   = 0;
    HWND window = Nerine();
    if (!window) return 0;
    // The handle is not tested: a null or vanished title window fails WM_GETTEXT, which leaves the
    // empty string in place. The window's answer is a claim that the bound checks against the buffer.
    auto title = reinterpret_cast<HWND>(SendMessageA(window, NERINE_COMMAND, NERINE_GETTITLEWINDOW, 0));
    return player::BoundTitle(
        buffer, send(title, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)),
        capacity);
}

// Position and length are asked for only when the player is not stopped.
bool Stopped(HWND window) {
    return Command(window, NERINE_GETSTATE) == kStateStopped;
}

}  // namespace

PLAYER_API ClosePlayer(PlayerContext*) {
    HWND window = Nerine();
    return window ? player::Send(window, WM_COMMAND, NERINE_ID_CLOSE, 0) : 0;
}

PLAYER_API DestroyPlayer(PlayerContext* ctx) {
    player::FreeContext(ctx);
    return 0;
}

// The player has no eject or open command: its window is only brought to the front.
PLAYER_API Eject(PlayerContext*) {
    player::BringPlayerToFront(kWindowClass);
    return 0;
}

PLAYER_API GetEXE(char* buffer, int) {
    player::CopyName(buffer, kExeName);
    return 0;
}

PLAYER_API GetPlaybackPos(PlayerContext*) {
    HWND window = Nerine();
    if (Stopped(window)) return 0;
    return PositionSeconds(Command(window, NERINE_GETPOSITION));
}

PLAYER_API GetPlayerName(char* buffer, int) {
    player::CopyName(buffer, kPlayerName);
    return 0;
}

// No options: one function serves both GetPlayerOptions and SetPlayerOptions (the export list
// binds both names to it). It takes the three arguments either passes and reads none of them.
extern "C" int WINAPI NoOptions(PlayerContext*, int, INT_PTR) {
    return 0;
}

PLAYER_API GetSongTitle(PlayerContext*, char* buffer, int capacity) {
    return SongTitle(buffer, capacity, SendMessageA);
}

// Remaining time first, then the position: two moments of playback, a little apart.
PLAYER_API GetTrackLen(PlayerContext*) {
    HWND window = Nerine();
    if (Stopped(window)) return 0;
    int remaining = Command(window, NERINE_GETREMAINING);
    int position  = Command(window, NERINE_GETPOSITION);
    return LengthSeconds(remaining, position);
}

PLAYER_API GetVolume(PlayerContext*) {
    return VolumeFromNative(Command(Nerine(), NERINE_GETVOLUME));
}

extern "C" PlayerContext* WINAPI InitPlayer() {
    return player::NewContext();
}

PLAYER_API NextTrack(PlayerContext*) {
    return Command(Nerine(), NERINE_NEXT);
}

// States outside the player's three are left alone and handed back as the result.
PLAYER_API PlayPause(PlayerContext*) {
    HWND window = Nerine();
    int state   = Command(window, NERINE_GETSTATE);
    if (state == kStateStopped) return Command(window, NERINE_PLAY);
    if (state == kStatePlaying || state == kStatePaused) return Command(window, NERINE_PAUSE);
    return state;
}

PLAYER_API PrevTrack(PlayerContext*) {
    return Command(Nerine(), NERINE_PREV);
}

PLAYER_API SetVolume(PlayerContext*, int volume) {
    HWND window = Nerine();
    return window ? Command(window, NERINE_SETVOLUME, VolumeToNative(volume)) : 0;
}

PLAYER_API StartPlayer(PlayerContext* ctx, const char* path) {
    return player::Launch(kWindowClass, ctx, path);
}

PLAYER_API Stop(PlayerContext*) {
    return Command(Nerine(), NERINE_STOP);
}

// Every state but playing reads as paused, the null handle's 0 (stopped) included.
PLAYER_API isPaused(PlayerContext*) {
    return Command(Nerine(), NERINE_GETSTATE) == kStatePlaying ? 0 : 1;
}

PLAYER_API isPlayerOpened(PlayerContext*) {
    return player::IsOpened(kWindowClass);
}

PLAYER_API GetSongTitleW(PlayerContext*, wchar_t* buffer, int capacity) {
    return SongTitle(buffer, capacity, SendMessageW);
}

PLAYER_API StartPlayerW(PlayerContext* ctx, const wchar_t* path) {
    return player::LaunchW(kWindowClass, ctx, path);
}
