// Windows Media Player, steered through the remote-control window of its companion plug-in. Play
// states come in the player's own numbering, volume on a 0 to 100 scale, times in whole seconds, and
// both options are read and set with messages that carry the value.
#include "companion.h"

using namespace companion;

namespace {

constexpr char kWindowClass[] = "GXPMVSRC_WINDOW";
constexpr char kPlayerName[]  = "Windows Media Player";
constexpr char kExeName[]     = "gxplayer.exe";

HWND Companion() {
    return player::FindPlayerWindow(kWindowClass);
}

// Undefined, stopped, paused and ready. Four exact values, no range: the scanning, buffering and
// transition states between and beyond them, and any unknown number, count as playing.
bool NotPlaying(int state) {
    return state == 0 || state == 1 || state == 2 || state == 10;
}

// 1 when the player is not playing; 0 without the window. Looks the window up itself, even when
// its caller already holds a handle.
int PlayStateTest() {
    HWND window = Companion();
    if (!window) return 0;
    return NotPlaying(player::Send(window, RCM_GETSTATE)) ? 1 : 0;
}

// The option's message; 0 for the ids this driver does not serve.
UINT OptionMessage(int option, UINT repeat, UINT shuffle) {
    return option == PLAYER_OPTION_REPEAT ? repeat : option == PLAYER_OPTION_SHUFFLE ? shuffle : 0u;
}

}  // namespace

// The companion has no close command: the player stays open.
PLAYER_API ClosePlayer(PlayerContext*) {
    return 0;
}

PLAYER_API DestroyPlayer(PlayerContext* ctx) {
    player::FreeContext(ctx);
    return 0;
}

PLAYER_API Eject(PlayerContext*) {
    return companion::Eject(kWindowClass);
}

PLAYER_API GetEXE(char* buffer, int) {
    player::CopyName(buffer, kExeName);
    return 0;
}

// Whole seconds already.
PLAYER_API GetPlaybackPos(PlayerContext*) {
    return companion::Send(kWindowClass, RCM_GETPOSITION);
}

PLAYER_API GetPlayerName(char* buffer, int) {
    player::CopyName(buffer, kPlayerName);
    return 0;
}

// The value as the companion answers it, not reduced to 0 or 1.
PLAYER_API GetPlayerOptions(PlayerContext*, int option, int* value) {
    HWND window = Companion();
    UINT query  = OptionMessage(option, RCM_GETREPEAT, RCM_SHUFFLE);
    if (!query || !window || !value) return 0;
    *value = player::Send(window, query);
    return 1;
}

PLAYER_API GetSongTitle(PlayerContext*, char* buffer, int capacity) {
    return SongTitle(kWindowClass, buffer, capacity);
}

PLAYER_API GetTrackLen(PlayerContext*) {
    return companion::Send(kWindowClass, RCM_GETLENGTH);
}

PLAYER_API GetVolume(PlayerContext*) {
    return VolumeFromPercent(companion::Send(kWindowClass, RCM_GETVOLUME));
}

extern "C" PlayerContext* WINAPI InitPlayer() {
    return player::NewContext();
}

PLAYER_API NextTrack(PlayerContext*) {
    return companion::Send(kWindowClass, RCM_NEXT);
}

// The command goes to the handle of the first lookup. Should the window vanish before the state
// test's own lookup, the test yields 0 and RCM_PAUSE goes to the stale handle, where it fails.
PLAYER_API PlayPause(PlayerContext*) {
    HWND window = Companion();
    if (!window) return 0;
    return player::Send(window, PlayStateTest() ? RCM_PLAY : RCM_PAUSE);
}

PLAYER_API PrevTrack(PlayerContext*) {
    return companion::Send(kWindowClass, RCM_PREV);
}

// 1 whatever the id and whether or not the player runs; the companion's answer is not used.
PLAYER_API SetPlayerOptions(PlayerContext*, int option, int value) {
    if (UINT message = OptionMessage(option, RCM_SETREPEAT, RCM_SETSHUFFLE))
        companion::Send(kWindowClass, message, static_cast<WPARAM>(value));
    return 1;
}

PLAYER_API SetVolume(PlayerContext*, int volume) {
    return companion::Send(kWindowClass, RCM_SETVOLUME, static_cast<WPARAM>(VolumeToPercent(volume)));
}

PLAYER_API StartPlayer(PlayerContext* ctx, const char* path) {
    return player::Launch(kWindowClass, ctx, path);
}

PLAYER_API Stop(PlayerContext*) {
    return companion::Send(kWindowClass, RCM_STOP);
}

PLAYER_API isPaused(PlayerContext*) {
    return PlayStateTest();
}

PLAYER_API isPlayerOpened(PlayerContext*) {
    return player::IsOpened(kWindowClass);
}

PLAYER_API GetSongTitleW(PlayerContext*, wchar_t* buffer, int capacity) {
    return SongTitleW(kWindowClass, buffer, capacity);
}

PLAYER_API StartPlayerW(PlayerContext* ctx, const wchar_t* path) {
    return player::LaunchW(kWindowClass, ctx, path);
}
