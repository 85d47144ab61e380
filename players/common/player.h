// The driver side of the interface: the per-instance context and the helpers the drivers share
// (window lookup, foreground activation, clock and launch guard). The exports are declared once, in
// the hosts' header include/player_api.h.
#pragma once

#include <windows.h>

// The public declarations are the definitions' contract: each driver's exports must match them.
#include "player_api.h"

// Exported through the one export list, not dllexport, so that no decorated name leaks into the table.
#define PLAYER_API extern "C" int WINAPI

// Opaque to the host. The launch time is kept in 64 bits so that the guard keeps working after
// 2038-01-19, when a signed 32-bit count of seconds runs out; 0 means this context never launched.
struct PlayerContext {
    LONGLONG lastLaunch;
};

namespace player {

// Each driver names its target window class once; every lookup goes through it.
HWND FindPlayerWindow(const char* windowClass);

// Makes the target window the foreground window, borrowing the foreground thread's input state for
// the moment of the switch, since Windows refuses SetForegroundWindow to a thread without it.
void BringPlayerToFront(const char* windowClass);

// The shared bodies of the exports that are the same in every driver.
PlayerContext* NewContext();
void FreeContext(PlayerContext* ctx);
// StartPlayer and StartPlayerW: one guard in one context field, whichever form launched last; the
// path goes to ShellExecuteW when it is wide, else to ShellExecuteA.
int Launch(const char* windowClass, PlayerContext* ctx, const void* path, bool wide);
// The guard and the launch alone, for a driver whose player is not found by a window: its caller
// has found it not running.
int LaunchGuarded(PlayerContext* ctx, const void* path, bool wide);
inline int Launch(const char* windowClass, PlayerContext* ctx, const char* path) {
    return Launch(windowClass, ctx, path, false);
}
inline int LaunchW(const char* windowClass, PlayerContext* ctx, const wchar_t* path) {
    return Launch(windowClass, ctx, path, true);
}
void CopyName(char* buffer, const char* name);
int IsOpened(const char* windowClass);

// The end of a wide title of `length` units read into a buffer of `capacity`: a title that fills the
// buffer may have been cut between the two halves of a surrogate pair, since the window manager cuts
// by units; the high half is then dropped, so that a character beyond the BMP is whole or absent.
// Returns the length that remains.
int WholeTitle(wchar_t* buffer, int length, int capacity);

// A title as the window wrote it into buffer[0..capacity), capacity >= 1, and the length it answered,
// which is only a claim (title.h): terminates the buffer and returns the length kept, at most
// capacity - 1. Either form keeps its characters whole: the A form a double-byte character of the
// ANSI code page (title.h), the wide one a character beyond the BMP (WholeTitle); a character cut in
// two is left out. Also the cut of a title already in the buffer: its length as the answer.
int BoundTitle(char* buffer, LONG_PTR answer, int capacity);
int BoundTitle(wchar_t* buffer, LONG_PTR answer, int capacity);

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
