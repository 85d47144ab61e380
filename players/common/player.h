// The driver interface: the twenty exports every driver provides, the per-instance context and the
// helpers the drivers share (window lookup, foreground activation, clock and launch guard).
#pragma once

#include <windows.h>

// Exported through the one export list, not dllexport, so that no decorated name leaks into the table.
#define PLAYER_API extern "C" int WINAPI

enum { PLAYER_OPTION_REPEAT = 1, PLAYER_OPTION_SHUFFLE = 2 };

// Opaque to the host. The launch time is kept in 64 bits so that the guard keeps working after
// 2038-01-19, when a signed 32-bit count of seconds runs out; 0 means this context never launched.
struct PlayerContext {
    LONGLONG lastLaunch;
};

// The exports, in ordinal order. Results that the interface leaves undefined are still int, so that
// every export returns in the same register and a host may bind any of them the same way.
PLAYER_API ClosePlayer(PlayerContext* ctx);
PLAYER_API DestroyPlayer(PlayerContext* ctx);
PLAYER_API Eject(PlayerContext* ctx);
PLAYER_API GetEXE(char* buffer, int unused);
PLAYER_API GetPlaybackPos(PlayerContext* ctx);
PLAYER_API GetPlayerName(char* buffer, int unused);
PLAYER_API GetPlayerOptions(PlayerContext* ctx, int option, int* value);
PLAYER_API GetSongTitle(PlayerContext* ctx, char* buffer, int capacity);
PLAYER_API GetTrackLen(PlayerContext* ctx);
PLAYER_API GetVolume(PlayerContext* ctx);
extern "C" PlayerContext* WINAPI InitPlayer();
PLAYER_API NextTrack(PlayerContext* ctx);
PLAYER_API PlayPause(PlayerContext* ctx);
PLAYER_API PrevTrack(PlayerContext* ctx);
PLAYER_API SetPlayerOptions(PlayerContext* ctx, int option, int value);
PLAYER_API SetVolume(PlayerContext* ctx, int volume);
PLAYER_API StartPlayer(PlayerContext* ctx, const char* path);
PLAYER_API Stop(PlayerContext* ctx);
PLAYER_API isPaused(PlayerContext* ctx);
PLAYER_API isPlayerOpened(PlayerContext* ctx);

namespace player {

// Each driver names its target window class once; every lookup goes through it.
HWND FindPlayerWindow(const char* windowClass);

// Makes the target window the foreground window, borrowing the foreground thread's input state for
// the moment of the switch, since Windows refuses SetForegroundWindow to a thread without it.
void BringPlayerToFront(const char* windowClass);

// The shared bodies of the exports that are the same in every driver.
PlayerContext* NewContext();
void FreeContext(PlayerContext* ctx);
int Launch(const char* windowClass, PlayerContext* ctx, const char* path);
void CopyName(char* buffer, const char* name);
int IsOpened(const char* windowClass);

// Whole seconds since 1970-01-01 UTC.
LONGLONG ClockNow();

// Sends one message; the answer is returned unchanged (0 for a null or vanished window).
inline int Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return static_cast<int>(SendMessageA(window, message, wParam, lParam));
}

// Wrapping 32-bit arithmetic for the unit conversions: the players' scales are converted with
// products that may exceed 32 bits, and the wrapped result is the one hosts have always seen.
inline int WrapMul(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b));
}

}  // namespace player
