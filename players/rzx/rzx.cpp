// "RZX 3 player", steered through the remote-control window of its companion plug-in. Play state 2
// is playing and 0, 1 and 3 are not; times come in whole seconds whatever the state; the volume
// runs from 0 to 100.
#include "companion.h"

namespace {

constexpr char kWindowClass[] = "Marvoss RZX control";
constexpr char kPlayerName[]  = "RZX 3 player";
constexpr char kExeName[]     = "RZXPlayer.exe";

constexpr int kStatePlaying      = 2;
constexpr unsigned kHighestState = 3;

// The state is compared unsigned, so every negative answer lies above the companion's states and
// is left alone like 4 and up.
UINT PlayPauseMessage(int state) {
    if (static_cast<unsigned>(state) > kHighestState) return 0;
    return state == kStatePlaying ? companion::RCM_PAUSE : companion::RCM_PLAY;
}

}  // namespace

PLAYER_API ClosePlayer(PlayerContext*) {
    return 0;  // the companion has no close command; the player stays open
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

PLAYER_API GetPlaybackPos(PlayerContext*) {
    return companion::Send(kWindowClass, companion::RCM_GETPOSITION);
}

PLAYER_API GetPlayerName(char* buffer, int) {
    player::CopyName(buffer, kPlayerName);
    return 0;
}

PLAYER_API GetPlayerOptions(PlayerContext*, int option, int*) {
    return companion::RepeatAsResult(kWindowClass, option);
}

PLAYER_API GetSongTitle(PlayerContext*, char* buffer, int capacity) {
    return companion::SongTitle(kWindowClass, buffer, capacity);
}

PLAYER_API GetTrackLen(PlayerContext*) {
    return companion::Send(kWindowClass, companion::RCM_GETLENGTH);
}

PLAYER_API GetVolume(PlayerContext*) {
    return companion::VolumeFromPercent(companion::Send(kWindowClass, companion::RCM_GETVOLUME));
}

extern "C" PlayerContext* WINAPI InitPlayer() {
    return player::NewContext();
}

PLAYER_API NextTrack(PlayerContext*) {
    return companion::Send(kWindowClass, companion::RCM_NEXT);
}

PLAYER_API PlayPause(PlayerContext*) {
    return companion::PlayPause(kWindowClass, PlayPauseMessage);
}

PLAYER_API PrevTrack(PlayerContext*) {
    return companion::Send(kWindowClass, companion::RCM_PREV);
}

PLAYER_API SetPlayerOptions(PlayerContext*, int option, int) {
    return companion::ChangeOptionWithoutValue(kWindowClass, option);
}

PLAYER_API SetVolume(PlayerContext*, int volume) {
    return companion::Send(kWindowClass, companion::RCM_SETVOLUME,
                           static_cast<WPARAM>(companion::VolumeToPercent(volume)));
}

PLAYER_API StartPlayer(PlayerContext* ctx, const char* path) {
    return player::Launch(kWindowClass, ctx, path);
}

PLAYER_API Stop(PlayerContext*) {
    return companion::Send(kWindowClass, companion::RCM_STOP);
}

PLAYER_API isPaused(PlayerContext*) {
    return companion::IsPausedUnless(kWindowClass, kStatePlaying);
}

PLAYER_API isPlayerOpened(PlayerContext*) {
    return player::IsOpened(kWindowClass);
}

PLAYER_API GetSongTitleW(PlayerContext*, wchar_t* buffer, int capacity) {
    return companion::SongTitleW(kWindowClass, buffer, capacity);
}

PLAYER_API StartPlayerW(PlayerContext* ctx, const wchar_t* path) {
    return player::LaunchW(kWindowClass, ctx, path);
}
