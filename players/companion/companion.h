// The remote-control message set that the companion plug-ins of four players answer on a window of
// their own inside the player, and the exports' bodies that the companion drivers have in common.
#pragma once

#include "player.h"

namespace companion {

// lParam is always 0. Only RCM_EJECT is posted; every other message is sent and awaited.
enum : UINT {
    RCM_PLAY        = WM_USER + 1,
    RCM_STOP        = WM_USER + 2,
    RCM_PAUSE       = WM_USER + 3,
    RCM_NEXT        = WM_USER + 4,
    RCM_PREV        = WM_USER + 5,
    RCM_EJECT       = WM_USER + 6,
    RCM_SETVOLUME   = WM_USER + 7,
    RCM_GETSTATE    = WM_USER + 8,
    RCM_GETLENGTH   = WM_USER + 9,
    RCM_GETPOSITION = WM_USER + 10,
    RCM_GETVOLUME   = WM_USER + 11,
    // The option messages mean different things to different companions.
    RCM_GETREPEAT   = WM_USER + 12,
    RCM_SETREPEAT   = WM_USER + 13,
    RCM_SHUFFLE     = WM_USER + 14,
    RCM_UPDATETITLE = WM_USER + 15,
    RCM_SETSHUFFLE  = WM_USER + 16,
};

// One message to the companion window of this class, the answer unchanged; 0 without the window.
int Send(const char* windowClass, UINT message, WPARAM wParam = 0);

// The companion sets its window text to the current title while it handles RCM_UPDATETITLE; the
// caption of a window in another process is then read from the window manager's copy.
int SongTitle(const char* windowClass, char* buffer, int capacity);
// The same with GetWindowTextW, capacity in UTF-16 units; RCM_UPDATETITLE carries no text, so it is
// sent as for the A form.
int SongTitleW(const char* windowClass, wchar_t* buffer, int capacity);

// Brings the player to the front, then posts RCM_EJECT to a fresh lookup; the post's result.
int Eject(const char* windowClass);

// Which message PlayPause sends for a play state; 0 for states it leaves alone.
using PlayPauseRule = UINT (*)(int state);

// RCM_GETSTATE, then the rule's message and its result; the state itself when the rule has none.
int PlayPause(const char* windowClass, PlayPauseRule rule);

// 1 unless RCM_GETSTATE answers the playing state; 0 without the window.
int IsPausedUnless(const char* windowClass, int playingState);

// RCM_GETSTATE, then the query unless the player is stopped (state 0); 0 when stopped or absent.
int QueryUnlessStopped(const char* windowClass, UINT query);

// The option form in which GetPlayerOptions answers with the repeat value itself and
// SetPlayerOptions asks the companion to change an option without passing the new value.
int RepeatAsResult(const char* windowClass, int option);
int ChangeOptionWithoutValue(const char* windowClass, int option);

// The 0 to 100 volume scale: unsigned on reading, signed on setting, both truncating; products that
// leave 32 bits wrap.
inline int VolumeFromPercent(int answer) {
    return static_cast<int>(static_cast<unsigned>(answer) * 255u / 100u);
}
inline int VolumeToPercent(int volume) {
    return player::WrapMul(volume, 100) / 255;
}

}  // namespace companion
