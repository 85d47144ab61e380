// Winamp 3, steered through the remote-control window of its companion plug-in. Play state 1 is
// playing, 0 stopped, -1 paused; times come in milliseconds; the volume is already 0 to 255.
#include "companion.h"

namespace {

// No window handle is kept between calls: the exports that reach the player hand this class name
// to a helper each time.
constexpr char kWindowClass[] = "MVS_REMOTE_CONTROL_WND";
constexpr char kPlayerName[]  = "Winamp 3";
constexpr char kExeName[]     = "studio.exe";

constexpr int kStatePlaying = 1;
constexpr int kStatePaused  = -1;

constexpr unsigned kMillisecondsPerSecond = 1000;

// Paused and stopped play, playing pauses; anything else is left alone.
UINT PlayPauseMessage(int state) {
    // The state stays signed here because paused is -1; an unsigned range check would drop it
    // along with the unknown states.
    if (state == kStatePlaying) return companion::RCM_PAUSE;
    // State 0 or -1 gives RCM_PLAY, while 3, for example, gives 0, which stands for no command.
    return state == kStatePaused || state == 0 ? companion::RCM_PLAY : 0u;
}

// The companion's milliseconds are unsigned: a negative answer becomes a large number of seconds.
int Seconds(int milliseconds) {
    // The cast has to come before the division: 215500 gives 215, and -1 becomes 4294967295 and
    // gives 4294967, where signed division would give 0. The largest quotient still fits an int.
    return static_cast<int>(static_cast<unsigned>(milliseconds) / kMillisecondsPerSecond);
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
    // The caller's length is not passed on, so the buffer must have room for the name and its
    // terminator, 11 bytes.
    player::CopyName(buffer, kExeName);
    return 0;
}

PLAYER_API GetPlaybackPos(PlayerContext*) {
    // The division drops the remainder, so 999 ms still reads as second 0.
    return Seconds(companion::QueryUnlessStopped(kWindowClass, companion::RCM_GETPOSITION));
}

PLAYER_API GetPlayerName(char* buffer, int) {
    player::CopyName(buffer, kPlayerName);
    return 0;
}

PLAYER_API GetPlayerOptions(PlayerContext*, int option, int*) {
    // The int pointer is left unwritten; the answer travels in the return value.
    return companion::RepeatAsResult(kWindowClass, option);
}

PLAYER_API GetSongTitle(PlayerContext*, char* buffer, int capacity) {
    return companion::SongTitle(kWindowClass, buffer, capacity);
}

PLAYER_API GetTrackLen(PlayerContext*) {
    return Seconds(companion::QueryUnlessStopped(kWindowClass, companion::RCM_GETLENGTH));
}

PLAYER_API GetVolume(PlayerContext*) {
    return companion::Send(kWindowClass, companion::RCM_GETVOLUME);
}

extern "C" PlayerContext* WINAPI InitPlayer() {
    // The context made here lives until DestroyPlayer; in between, only StartPlayer and
    // StartPlayerW use it.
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
    // The volume goes out unscaled, mirroring GetVolume, and unclamped: keeping it within 0 to 255
    // is up to the caller.
    return companion::Send(kWindowClass, companion::RCM_SETVOLUME, static_cast<WPARAM>(volume));
}

PLAYER_API StartPlayer(PlayerContext* ctx, const char* path) {
    return player::Launch(kWindowClass, ctx, path);
}

PLAYER_API Stop(PlayerContext*) {
    return companion::Send(kWindowClass, companion::RCM_STOP);
}

PLAYER_API isPaused(PlayerContext*) {
    // The state passed is the playing one, 1, not kStatePaused.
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
