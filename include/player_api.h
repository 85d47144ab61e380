/* player_api.h: the twenty functions that every player driver DLL exports (grebe, sorbet, gxp, rzx,
 * kestrel, nerine), and from 1.1 the Unicode pair GetSongTitleW and StartPlayerW, for hosts in C or
 * C++. Plain C89; needs no other header, windows.h included.
 *
 * Link against one driver's import library (lib<driver>.dll.a for GNU linkers, <driver>.lib for
 * MSVC-style ones), or bind at run time with LoadLibrary and GetProcAddress by the names below;
 * define PLAYER_NO_DLLIMPORT when the functions are not imported from a DLL.
 *
 * Every function takes and returns 32-bit ints; times are whole seconds, volume runs 0 (silent) to
 * 255 (full), flags are exactly 1 or 0, strings are zero-terminated ANSI in buffers the caller owns.
 * Results described as "none defined" mean nothing and must not be acted on. Without the player
 * every query answers 0 unless said otherwise, and every command sends nothing. Only StartPlayer
 * and DestroyPlayer use the context; every other export ignores it, a null one included. Any
 * thread may call; every call waits for the player's answer.
 */
#ifndef PLAYER_API_H
#define PLAYER_API_H

#if defined(_WIN32) && !defined(_WIN64)
#define PLAYER_CALL __stdcall
#else
#define PLAYER_CALL /* x64 has one calling convention */
#endif

#if defined(PLAYER_NO_DLLIMPORT) || !defined(_WIN32)
#define PLAYER_IMPORT
#else
#define PLAYER_IMPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque: made by InitPlayer, released by DestroyPlayer of the same driver, never looked into. */
typedef struct PlayerContext PlayerContext;

/* Option ids of GetPlayerOptions and SetPlayerOptions; no other id is served. */
enum { PLAYER_OPTION_REPEAT = 1, PLAYER_OPTION_SHUFFLE = 2 };

/* In ordinal order, 1 to 20; the names are exported undecorated. */

/* Closes the player (kestrel, nerine); the companion drivers do nothing. None defined. */
PLAYER_IMPORT int PLAYER_CALL ClosePlayer(PlayerContext* ctx);
/* Releases the context; null is ignored. None defined. */
PLAYER_IMPORT int PLAYER_CALL DestroyPlayer(PlayerContext* ctx);
/* Brings the player to the front and triggers its eject/open action. None defined. */
PLAYER_IMPORT int PLAYER_CALL Eject(PlayerContext* ctx);
/* Copies the player's executable name (at most 15 bytes); a null buffer is ignored. */
PLAYER_IMPORT int PLAYER_CALL GetEXE(char* buffer, int unused);
/* The playback position in seconds. */
PLAYER_IMPORT int PLAYER_CALL GetPlaybackPos(PlayerContext* ctx);
/* Copies the player's display name (at most 21 bytes); a null buffer is ignored. */
PLAYER_IMPORT int PLAYER_CALL GetPlayerName(char* buffer, int unused);
/* gxp, kestrel: stores the option through value and returns 1 (0 for an unknown id or a null value).
 * grebe, sorbet, rzx: returns the repeat value itself for id 1, else 0; value is never written.
 * nerine: 0. */
PLAYER_IMPORT int PLAYER_CALL GetPlayerOptions(PlayerContext* ctx, int option, int* value);
/* Leaves the title, or the empty string, in buffer; a null buffer or a capacity below 1 is left
 * untouched and nothing is sent. None defined. */
PLAYER_IMPORT int PLAYER_CALL GetSongTitle(PlayerContext* ctx, char* buffer, int capacity);
/* The current track's length in seconds. */
PLAYER_IMPORT int PLAYER_CALL GetTrackLen(PlayerContext* ctx);
/* The volume 0 to 255; kestrel always returns -1 (the player's volume cannot be read). */
PLAYER_IMPORT int PLAYER_CALL GetVolume(PlayerContext* ctx);
/* A new context, or null when out of memory. */
PLAYER_IMPORT PlayerContext* PLAYER_CALL InitPlayer(void);
/* Next track. None defined. */
PLAYER_IMPORT int PLAYER_CALL NextTrack(PlayerContext* ctx);
/* Toggles play and pause. None defined. */
PLAYER_IMPORT int PLAYER_CALL PlayPause(PlayerContext* ctx);
/* Previous track. None defined. */
PLAYER_IMPORT int PLAYER_CALL PrevTrack(PlayerContext* ctx);
/* gxp, kestrel: passes the value on and returns 1 (kestrel 0 for an unknown id, gxp 1 for any).
 * grebe, sorbet, rzx: asks the companion to change the option, ignoring value; unknown id 0.
 * nerine: 0. */
PLAYER_IMPORT int PLAYER_CALL SetPlayerOptions(PlayerContext* ctx, int option, int value);
/* Sets the volume 0 to 255; a value outside is converted as it is, not clamped. None defined. */
PLAYER_IMPORT int PLAYER_CALL SetVolume(PlayerContext* ctx, int volume);
/* Has the shell open path when the player is not running, at most once every 5 seconds per
 * context; a null context or path launches nothing. None defined. */
PLAYER_IMPORT int PLAYER_CALL StartPlayer(PlayerContext* ctx, const char* path);
/* Stops playback. None defined. */
PLAYER_IMPORT int PLAYER_CALL Stop(PlayerContext* ctx);
/* 0 while the player plays, 1 when it is paused or stopped; without the player 0 (kestrel and
 * nerine: 1). */
PLAYER_IMPORT int PLAYER_CALL isPaused(PlayerContext* ctx);
/* 1 while the player's window exists, else 0. */
PLAYER_IMPORT int PLAYER_CALL isPlayerOpened(PlayerContext* ctx);

/* One UTF-16 code unit: wchar_t in C++, and in C the 16-bit unsigned type that Windows' wchar_t is,
 * so that a WCHAR* or wchar_t* passes without a cast in either. */
#ifdef __cplusplus
typedef wchar_t PlayerWChar;
#else
typedef unsigned short PlayerWChar;
#endif

/* Ordinals 21 and 22, from 1.1: the W forms, which do what the A forms do on UTF-16 text. The A forms
 * stay as they are: a title outside the ANSI code page reaches GetSongTitle as the window manager's
 * ANSI conversion of it ('?' for every character the code page lacks), and a path outside it cannot
 * be handed to StartPlayer; use the W forms for those. A driver from before 1.1 lacks them, so a host
 * that must load one binds them with GetProcAddress and falls back to the A forms. */

/* GetSongTitle on the title as the window manager holds it, capacity in UTF-16 units, terminator
 * included. A longer title is cut to capacity - 1 units, but never between the two halves of a
 * surrogate pair: a character beyond the BMP is kept whole or left out. None defined. */
PLAYER_IMPORT int PLAYER_CALL GetSongTitleW(PlayerContext* ctx, PlayerWChar* buffer, int capacity);
/* StartPlayer for a UTF-16 path, under the same guard: a launch through either form holds both back
 * for 5 seconds. None defined. */
PLAYER_IMPORT int PLAYER_CALL StartPlayerW(PlayerContext* ctx, const PlayerWChar* path);

#ifdef __cplusplus
}
#endif

#endif /* PLAYER_API_H */
