/* player_api.h: the twenty functions that every player driver DLL exports (grebe, sorbet, gxp, rzx,
 * kestrel, nerine, and from 1.2 tern, which steers the system's current media session), and from 1.1
 * the Unicode pair GetSongTitleW and StartPlayerW, for hosts in C or C++. Plain C89, also C++. It includes no other header, not even windows.h, and needs none: include
 * it alone, or before or after windows.h.
 *
 * Link against one driver's import library (lib<driver>.dll.a for GNU linkers, <driver>.lib for
 * MSVC-style ones), or bind at run time with LoadLibrary and GetProcAddress by the names below,
 * through the pointer types at the end; define PLAYER_NO_DLLIMPORT when the functions are not
 * imported from a DLL.
 *
 * The contract, true for every driver:
 * - Every function takes and returns 32-bit ints; times are whole seconds, flags are exactly 1 or
 *   0, strings are zero-terminated ANSI in buffers the caller owns (UTF-16 in the W forms).
 * - Volume runs 0 (silent) to 255 (full). SetVolume passes a value outside that range on, converted
 *   but not clamped; a player that keeps it off its own scale is then read back by GetVolume
 *   outside 0 to 255 as well (300 as 298 to 300, -1 as 0 or -1, by driver). Any answer outside the
 *   player's scale is converted unclamped too: grebe -54760577 to 54761088, sorbet any value, gxp
 *   and rzx 0 to 42949672, nerine -32768 to 32768. Clamp in the host to stay within 0 to 255.
 *   kestrel's and tern's GetVolume is always -1.
 * - Results described as "none defined" mean nothing and must not be acted on.
 * - Without the player every command sends nothing, and the queries answer: isPlayerOpened,
 *   GetPlaybackPos, GetTrackLen and GetVolume 0 (kestrel's GetVolume -1); GetSongTitle the empty
 *   string; isPaused 0 (kestrel, nerine: 1); GetPlayerOptions 0 with nothing stored, except
 *   kestrel, which stores 0 and answers 1 for options 1 and 2; SetPlayerOptions 0, except kestrel,
 *   which answers 1 for options 1 and 2, and gxp, which answers 1 for every id.
 * - Only StartPlayer, StartPlayerW and DestroyPlayer use the context; every other export ignores it, a null one
 *   included. Any thread may call; every message a call sends waits, with no time-out, for the
 *   player's answer (only Eject's command is posted).
 * - tern is the exception to the last point: its context holds a worker thread that alone talks to
 *   the media session service, so every export takes the context (a null one answers as no session)
 *   and returns within a second whatever the service does, answering "not running" when it is late.
 *   Without a current session it answers as above; an option the application does not report reads
 *   0 with result 0. Any thread in any COM apartment may call, and its apartment is left as it was.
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

/* The release this header belongs to, the version in every driver's VERSIONINFO. */
#define PLAYER_VERSION_MAJOR 1
#define PLAYER_VERSION_MINOR 3
#define PLAYER_VERSION_PATCH 0
/* One number for comparisons in #if: 10300 is 1.3.0. */
#define PLAYER_VERSION (PLAYER_VERSION_MAJOR * 10000 + PLAYER_VERSION_MINOR * 100 + PLAYER_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque: made by InitPlayer, released by DestroyPlayer of the same driver, never looked into. */
typedef struct PlayerContext PlayerContext;

/* Option ids of GetPlayerOptions and SetPlayerOptions; no other id is served. */
enum { PLAYER_OPTION_REPEAT = 1, PLAYER_OPTION_SHUFFLE = 2 };

/* Buffer sizes for GetPlayerName and GetEXE: the longest display name ("Windows Media Player") and
 * the longest executable name ("foobar2000.exe") with their terminators. The whole name is copied
 * whatever the second argument says, so a smaller buffer overruns. */
enum { PLAYER_NAME_BUFFER_SIZE = 21, PLAYER_EXE_BUFFER_SIZE = 15 };

/* In ordinal order, 1 to 20; the names are exported undecorated. */

/* Closes the player (kestrel, nerine); the companion drivers do nothing. None defined. */
PLAYER_IMPORT int PLAYER_CALL ClosePlayer(PlayerContext* ctx);
/* Releases the context; null is ignored. None defined. */
PLAYER_IMPORT int PLAYER_CALL DestroyPlayer(PlayerContext* ctx);
/* Brings the player to the front and triggers its eject/open action. None defined. */
PLAYER_IMPORT int PLAYER_CALL Eject(PlayerContext* ctx);
/* Copies the player's executable name (at most PLAYER_EXE_BUFFER_SIZE bytes); a null buffer is
 * ignored. */
PLAYER_IMPORT int PLAYER_CALL GetEXE(char* buffer, int unused);
/* The playback position in seconds; kestrel passes Winamp's -1 (nothing playing) on. */
PLAYER_IMPORT int PLAYER_CALL GetPlaybackPos(PlayerContext* ctx);
/* Copies the player's display name (at most PLAYER_NAME_BUFFER_SIZE bytes); a null buffer is
 * ignored. */
PLAYER_IMPORT int PLAYER_CALL GetPlayerName(char* buffer, int unused);
/* gxp, kestrel: stores the option through value and returns 1 (0 for an unknown id or a null value;
 * without the player gxp answers 0, kestrel stores 0 and answers 1).
 * grebe, sorbet, rzx: returns the repeat value itself for id 1, else 0; value is never written.
 * nerine: 0. */
PLAYER_IMPORT int PLAYER_CALL GetPlayerOptions(PlayerContext* ctx, int option, int* value);
/* Leaves the title, or the empty string, in buffer: at most capacity - 1 bytes and a terminator,
 * whatever length the player's window claims; in a double-byte code page a character that does not
 * fit whole is left out (from 1.3). A null buffer or a capacity below 1 is left untouched and nothing
 * is sent. None defined. */
PLAYER_IMPORT int PLAYER_CALL GetSongTitle(PlayerContext* ctx, char* buffer, int capacity);
/* The current track's length in seconds; kestrel passes Winamp's -1 (no length) on. */
PLAYER_IMPORT int PLAYER_CALL GetTrackLen(PlayerContext* ctx);
/* The volume 0 to 255 while the player answers within its own scale; outside it after an
 * out-of-range SetVolume or an answer off the player's scale, unclamped (ranges above); kestrel
 * always returns -1 (the player's volume cannot be read). */
PLAYER_IMPORT int PLAYER_CALL GetVolume(PlayerContext* ctx);
/* A new context, or null when out of memory. */
PLAYER_IMPORT PlayerContext* PLAYER_CALL InitPlayer(void);
/* Next track. None defined. */
PLAYER_IMPORT int PLAYER_CALL NextTrack(PlayerContext* ctx);
/* Toggles play and pause. None defined. */
PLAYER_IMPORT int PLAYER_CALL PlayPause(PlayerContext* ctx);
/* Previous track. None defined. */
PLAYER_IMPORT int PLAYER_CALL PrevTrack(PlayerContext* ctx);
/* gxp, kestrel: passes the value on and returns 1, with or without the player (kestrel 0 for an
 * unknown id, gxp 1 for any).
 * grebe, sorbet, rzx: asks the companion to change the option, ignoring value; unknown id 0.
 * nerine: 0. */
PLAYER_IMPORT int PLAYER_CALL SetPlayerOptions(PlayerContext* ctx, int option, int value);
/* Sets the volume 0 to 255; a value outside is converted as it is, not clamped. None defined. */
PLAYER_IMPORT int PLAYER_CALL SetVolume(PlayerContext* ctx, int volume);
/* Has the shell open path when the player is not running, at most once every 5 seconds per
 * context; a null context or path, or a path of MAX_PATH (260) units or more, launches nothing and
 * leaves the guard as it was (0). None defined. */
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

/* Pointer types for binding at run time, one per export, named after it. GetProcAddress returns a
 * FARPROC; cast it through void (*)(void), the one cast that GCC's -Wcast-function-type (in
 * -Wextra) accepts between unrelated function types, and MSVC and clang take as well:
 *     InitPlayerFn init = (InitPlayerFn)(void (*)(void))GetProcAddress(dll, "InitPlayer"); */
typedef int(PLAYER_CALL* ClosePlayerFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* DestroyPlayerFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* EjectFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* GetEXEFn)(char* buffer, int unused);
typedef int(PLAYER_CALL* GetPlaybackPosFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* GetPlayerNameFn)(char* buffer, int unused);
typedef int(PLAYER_CALL* GetPlayerOptionsFn)(PlayerContext* ctx, int option, int* value);
typedef int(PLAYER_CALL* GetSongTitleFn)(PlayerContext* ctx, char* buffer, int capacity);
typedef int(PLAYER_CALL* GetTrackLenFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* GetVolumeFn)(PlayerContext* ctx);
typedef PlayerContext*(PLAYER_CALL* InitPlayerFn)(void);
typedef int(PLAYER_CALL* NextTrackFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* PlayPauseFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* PrevTrackFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* SetPlayerOptionsFn)(PlayerContext* ctx, int option, int value);
typedef int(PLAYER_CALL* SetVolumeFn)(PlayerContext* ctx, int volume);
typedef int(PLAYER_CALL* StartPlayerFn)(PlayerContext* ctx, const char* path);
typedef int(PLAYER_CALL* StopFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* isPausedFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* isPlayerOpenedFn)(PlayerContext* ctx);
typedef int(PLAYER_CALL* GetSongTitleWFn)(PlayerContext* ctx, PlayerWChar* buffer, int capacity);
typedef int(PLAYER_CALL* StartPlayerWFn)(PlayerContext* ctx, const PlayerWChar* path);

#ifdef __cplusplus
}
#endif

#endif /* PLAYER_API_H */
