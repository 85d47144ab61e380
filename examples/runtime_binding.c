/* A host that binds the drivers at run time, with no import library: it loads each of the six
 * drivers it finds beside its own EXE, binds the exports it calls by name through the header's
 * pointer types, and prints each player's name and, where the player runs, its title and position.
 * Where windows.h is at hand it is used; without it (no SDK) the few system calls are declared here,
 * as windows.h declares them, so the file builds with MinGW, MSVC and clang alike. */
#ifdef __has_include
#if __has_include(<windows.h>)
#include <windows.h>
#endif
#endif

#include "player_api.h"

#ifndef _WINDOWS_
typedef void* HMODULE;
typedef int(__stdcall* FARPROC)(void);
__declspec(dllimport) HMODULE __stdcall LoadLibraryA(const char* path);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(HMODULE module, char* path,
                                                                 unsigned long size);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) int __cdecl wsprintfA(char* out, const char* format, ...);
#define STD_OUTPUT_HANDLE ((unsigned long)-11)
#endif

/* The exports this host calls, bound from one driver. */
typedef struct {
    GetPlayerNameFn getPlayerName;
    InitPlayerFn initPlayer;
    DestroyPlayerFn destroyPlayer;
    isPlayerOpenedFn isPlayerOpened;
    GetSongTitleFn getSongTitle;
    GetPlaybackPosFn getPlaybackPos;
} Driver;

/* GetProcAddress returns a FARPROC: the cast through void (*)(void) keeps GCC's -Wcast-function-type
 * quiet. By name; the ordinals work as well (the name of a driver's export never changes). */
#define BIND(dll, type, name) ((type)(void (*)(void))GetProcAddress(dll, name))

/* Binds by name; 0 when one of the exports is missing (not a player driver). */
static int Bind(HMODULE dll, Driver* d) {
    d->getPlayerName = BIND(dll, GetPlayerNameFn, "GetPlayerName");
    d->initPlayer = BIND(dll, InitPlayerFn, "InitPlayer");
    d->destroyPlayer = BIND(dll, DestroyPlayerFn, "DestroyPlayer");
    d->isPlayerOpened = BIND(dll, isPlayerOpenedFn, "isPlayerOpened");
    d->getSongTitle = BIND(dll, GetSongTitleFn, "GetSongTitle");
    d->getPlaybackPos = BIND(dll, GetPlaybackPosFn, "GetPlaybackPos");
    return d->getPlayerName && d->initPlayer && d->destroyPlayer && d->isPlayerOpened && d->getSongTitle &&
           d->getPlaybackPos;
}

static void Print(const char* text) {
    unsigned long size = 0, written = 0;
    while (text[size]) ++size;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, size, &written, 0);
}

/* One line for the driver's player. */
static void Report(const Driver* d) {
    char name[PLAYER_NAME_BUFFER_SIZE], title[256], line[400];
    PlayerContext* ctx = d->initPlayer();
    d->getPlayerName(name, 0);
    if (!ctx) {
        wsprintfA(line, "%s: out of memory\r\n", name);
    } else if (d->isPlayerOpened(ctx)) {
        d->getSongTitle(ctx, title, sizeof title);
        wsprintfA(line, "%s: \"%s\" at %d s\r\n", name, title, d->getPlaybackPos(ctx));
    } else {
        wsprintfA(line, "%s: not running\r\n", name);
    }
    Print(line);
    if (ctx) d->destroyPlayer(ctx); /* every context before its driver is unloaded */
}

int main(void) {
    static const char* const drivers[] = {"grebe.dll", "sorbet.dll",  "gxp.dll",
                                          "rzx.dll",   "kestrel.dll", "nerine.dll"};
    char path[520];
    unsigned long folder, i, n;
    int found = 0;
    /* A full path: a bare name would also be looked for in the current and the system folders. */
    folder = GetModuleFileNameA(0, path, sizeof path - 16);
    while (folder && path[folder - 1] != '\\') --folder;
    for (i = 0; folder && i < sizeof drivers / sizeof drivers[0]; ++i) {
        HMODULE dll;
        Driver d;
        for (n = 0; (path[folder + n] = drivers[i][n]) != 0; ++n) continue;
        dll = LoadLibraryA(path);
        if (!dll) continue;
        if (Bind(dll, &d)) {
            Report(&d);
            ++found;
        }
        FreeLibrary(dll);
    }
    if (!found) Print("no player driver beside this program\r\n");
    return found ? 0 : 1;
}
