// foobar2000, steered through the remote-control window of its companion plug-in. Play state 0 is
// stopped, 1 paused, 2 playing; times come in whole seconds; the volume runs from -10000 (silent)
// to 0 (full) and is converted in double precision.
#include <climits>

#include "companion.h"

namespace {

constexpr char kWindowClass[] = "MVS_REMOTE_CONTROL";
constexpr char kPlayerName[]  = "foobar2000";
constexpr char kExeName[]     = "foobar2000.exe";

constexpr int kStatePlaying = 2;

// The volume constants as hosts have always seen them applied, bit for bit. kStepFactor is one
// step above the double nearest to 2.55, which is why 51 and 102 read back one lower.
constexpr double kFullVolume   = 255.0;
constexpr double kUnitsPerStep = -39.21568627450981;  // -10000 / 255
constexpr double kHundredth    = 0.01;
constexpr double kStepFactor   = 2.5500000000000003;

// States 0 and 1 play, 2 pauses; anything else is left alone.
UINT PlayPauseMessage(int state) {
    if (state == kStatePlaying) return companion::RCM_PAUSE;
    return state == 0 || state == 1 ? companion::RCM_PLAY : 0u;
}

// Truncation toward zero. A value beyond 32 bits gives INT_MIN, the x86 conversion's own answer,
// rather than the undefined behaviour of the plain cast.
int Truncate(double value) {
    return value > -2147483649.0 && value < 2147483648.0 ? static_cast<int>(value) : INT_MIN;
}

int ToCompanionVolume(int volume) {
    return Truncate((kFullVolume - volume) * kUnitsPerStep);
}

// The operations in this order; the negation wraps, so INT_MIN stays INT_MIN.
int FromCompanionVolume(int answer) {
    int negated = static_cast<int>(0u - static_cast<unsigned>(answer));
    return Truncate(kFullVolume - static_cast<double>(negated) * kHundredth * kStepFactor);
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
    return companion::QueryUnlessStopped(kWindowClass, companion::RCM_GETPOSITION);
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
    return companion::QueryUnlessStopped(kWindowClass, companion::RCM_GETLENGTH);
}

// Read, write the reading back unchanged, read again; the second reading is the one converted. A
// change made in the player between the first two sends is overwritten by the first reading.
PLAYER_API GetVolume(PlayerContext*) {
    HWND window = player::FindPlayerWindow(kWindowClass);
    if (!window) return 0;
    int first = player::Send(window, companion::RCM_GETVOLUME);
    player::Send(window, companion::RCM_SETVOLUME, static_cast<WPARAM>(first));
    return FromCompanionVolume(player::Send(window, companion::RCM_GETVOLUME));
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
                           static_cast<WPARAM>(ToCompanionVolume(volume)));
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
