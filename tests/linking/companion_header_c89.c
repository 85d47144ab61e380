/* The plug-in authors' header as a C89 plug-in includes it: after windows.h, whose WM_USER it does
 * not need, and alone. Compiled, never linked. */
#include <windows.h>

#include "player_companion.h"

int CompanionPlayingCode(void) {
    return RCM_GETSTATE == WM_USER + 8 ? RCM_GREBE_STATE_PLAYING : -1;
}
