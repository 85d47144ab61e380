/* The plug-in authors' header as a C89 plug-in includes it: after windows.h, whose WM_USER it does
 * not need, and alone. Compiled, never linked. */
#include <windows.h>

#include "player_companion.h"

/* Each class in UTF-16 is the narrow one widened, one 16-bit unit per character. */
typedef char GrebeClassW[sizeof RCM_GREBE_CLASS_W == 2 * sizeof RCM_GREBE_CLASS ? 1 : -1];
typedef char SorbetClassW[sizeof RCM_SORBET_CLASS_W == 2 * sizeof RCM_SORBET_CLASS ? 1 : -1];
typedef char GxpClassW[sizeof RCM_GXP_CLASS_W == 2 * sizeof RCM_GXP_CLASS ? 1 : -1];
typedef char RzxClassW[sizeof RCM_RZX_CLASS_W == 2 * sizeof RCM_RZX_CLASS ? 1 : -1];

int CompanionPlayingCode(void) {
    return RCM_GETSTATE == WM_USER + 8 ? RCM_GREBE_STATE_PLAYING : -1;
}

/* The window class registered in Unicode, as the page asks of a companion. */
ATOM CompanionRegisterClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSW wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.lpszClassName = RCM_GREBE_CLASS_W;
    return RegisterClassW(&wc);
}
