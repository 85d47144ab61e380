/*
 * Turns each call into messages to the companion window, which is looked up by class name on every
 * call, so no handle outlives a call. Without the window the result is 0, the same as a
 * companion's own answer of 0.
 */
#include "companion.h"

namespace companion {

int Send(const char* windowClass, UINT message, WPARAM wParam) {
    HWND window = player::FindPlayerWindow(windowClass);
    return window ? player::Send(window, message, wParam) : 0;
}

namespace {

// Both forms of the title: they differ only in the call that reads the caption.
template <typename Unit>
int Title(const char* windowClass, Unit* buffer, int capacity, int(WINAPI* read)(HWND, Unit*, int)) {
    if (!buffer || capacity < 1) return 0;
    // Emptied before the lookup, so that a missing window leaves an empty title, not the host's
    // old text.
    buffer[0]   = 0;
    HWND window = player::FindPlayerWindow(windowClass);
    if (!window) return 0;
    player::Send(window, RCM_UPDATETITLE);
    return player::BoundTitle(buffer, read(window, buffer, capacity), capacity);
}

}  // namespace

int SongTitle(const char* windowClass, char* buffer, int capacity) {
    return Title(windowClass, buffer, capacity, GetWindowTextA);
}

int SongTitleW(const char* windowClass, wchar_t* buffer, int capacity) {
    return Title(windowClass, buffer, capacity, GetWindowTextW);
}

int Eject(const char* windowClass) {
    player::BringPlayerToFront(windowClass);
    HWND window = player::FindPlayerWindow(windowClass);
    // Nonzero means only that the message was queued, not that the companion has acted on it.
    return window ? PostMessageA(window, RCM_EJECT, 0, 0) : 0;
}

int PlayPause(const char* windowClass, PlayPauseRule rule) {
    HWND window = player::FindPlayerWindow(windowClass);
    if (!window) return 0;
    int state    = player::Send(window, RCM_GETSTATE);
    UINT message = rule(state);
    // With the foobar2000 rule, state 2 sends RCM_PAUSE and returns its answer; state 5 sends
    // nothing and returns 5.
    return message ? player::Send(window, message) : state;
}

int IsPausedUnless(const char* windowClass, int playingState) {
    HWND window = player::FindPlayerWindow(windowClass);
    if (!window) return 0;
    // Stopped counts as paused too: with playingState 2, states 0 and 1 both give 1.
    return player::Send(window, RCM_GETSTATE) == playingState ? 0 : 1;
}

int QueryUnlessStopped(const char* windowClass, UINT query) {
    HWND window = player::FindPlayerWindow(windowClass);
    // A failed send also answers 0, so it reads as stopped and the query is skipped.
    if (!window || player::Send(window, RCM_GETSTATE) == 0) return 0;
    return player::Send(window, query);
}

int RepeatAsResult(const char* windowClass, int option) {
    return option == PLAYER_OPTION_REPEAT ? Send(windowClass, RCM_GETREPEAT) : 0;
}

int ChangeOptionWithoutValue(const char* windowClass, int option) {
    // 0 can stand for "no message" because the companion's ids all lie above WM_USER.
    UINT message = option == PLAYER_OPTION_REPEAT    ? UINT{RCM_SETREPEAT}
                   : option == PLAYER_OPTION_SHUFFLE ? UINT{RCM_SHUFFLE}
                                                     : 0u;
    return message ? Send(windowClass, message) : 0;
}

}  // namespace companion
