/* A host that binds the drivers at run time, with no import library: it looks in its own EXE's folder
 * for every DLL there, binds the exports it calls by name through the header's pointer types, and
 * prints each player's name and, where the player runs, its title and position; a DLL that lacks one
 * of those exports is no driver of this interface, and gets a line saying it was skipped. The title
 * is read in UTF-16 through GetSongTitleW where the driver has it (from 1.1), else through the ANSI
 * GetSongTitle. Where windows.h is at hand it is used; without it (no SDK) the few system calls are
 * declared here, as windows.h declares them, so the file builds with MinGW, MSVC and clang alike. */
#ifdef __has_include
#if __has_include(<windows.h>)
#include <windows.h>
#endif
#endif

#include "player_api.h"

#ifndef _WINDOWS_
typedef void* HANDLE;
typedef void* HMODULE;
typedef unsigned short WCHAR;
typedef int(__stdcall* FARPROC)(void);
typedef struct {
    unsigned long dwFileAttributes, times[6], nFileSizeHigh, nFileSizeLow, dwReserved0, dwReserved1;
    WCHAR cFileName[260], cAlternateFileName[14];
} WIN32_FIND_DATAW;
__declspec(dllimport) HMODULE __stdcall LoadLibraryW(const WCHAR* path);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameW(HMODULE module, WCHAR* path,
                                                                 unsigned long size);
__declspec(dllimport) HANDLE __stdcall FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found);
__declspec(dllimport) int __stdcall FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found);
__declspec(dllimport) int __stdcall FindClose(HANDLE search);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) int __stdcall GetConsoleMode(void* console, unsigned long* mode);
__declspec(dllimport) int __stdcall WriteConsoleW(void* console, const WCHAR* text, unsigned long length,
                                                  unsigned long* written, void* reserved);
__declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned code_page, unsigned long flags,
                                                        const WCHAR* wide, int wide_size, char* text,
                                                        int size, const char* fallback, int* used_fallback);
__declspec(dllimport) int __cdecl wsprintfW(WCHAR* out, const WCHAR* format, ...);
#define STD_OUTPUT_HANDLE        ((unsigned long)-11)
#define INVALID_HANDLE_VALUE     ((HANDLE)(long)-1)
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define CP_UTF8                  65001
#endif

/* The exports this host calls, bound from one driver. */
typedef struct {
    GetPlayerNameFn getPlayerName;
    InitPlayerFn initPlayer;
    DestroyPlayerFn destroyPlayer;
    isPlayerOpenedFn isPlayerOpened;
    GetSongTitleFn getSongTitle;
    GetSongTitleWFn getSongTitleW; /* null in a driver from before 1.1 */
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
    d->getSongTitleW = BIND(dll, GetSongTitleWFn, "GetSongTitleW");
    d->getPlaybackPos = BIND(dll, GetPlaybackPosFn, "GetPlaybackPos");
    return d->getPlayerName && d->initPlayer && d->destroyPlayer && d->isPlayerOpened && d->getSongTitle &&
           d->getPlaybackPos;
}

/* UTF-16 to a console as it is; to a pipe or a file as UTF-8. */
static void Print(const WCHAR* text) {
    void* out = GetStdHandle(STD_OUTPUT_HANDLE);
    unsigned long size = 0, written = 0, mode = 0;
    char utf8[1024];
    while (text[size]) ++size;
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text, size, &written, 0);
    } else {
        int n = WideCharToMultiByte(CP_UTF8, 0, text, (int)size, utf8, sizeof utf8, 0, 0);
        WriteFile(out, utf8, (unsigned long)n, &written, 0);
    }
}

/* One line for the driver's player. */
static void Report(const Driver* d) {
    static const WCHAR running[] = L"%hs: \"%s\" at %d s\r\n";
    static const WCHAR running_ansi[] = L"%hs: \"%hs\" at %d s\r\n";
    char name[PLAYER_NAME_BUFFER_SIZE], ansi[256];
    WCHAR title[256], line[400];
    PlayerContext* ctx = d->initPlayer();
    d->getPlayerName(name, 0);
    if (!ctx) {
        wsprintfW(line, L"%hs: out of memory\r\n", name);
    } else if (!d->isPlayerOpened(ctx)) {
        wsprintfW(line, L"%hs: not running\r\n", name);
    } else if (d->getSongTitleW) {
        d->getSongTitleW(ctx, (PlayerWChar*)title, sizeof title / sizeof title[0]);
        wsprintfW(line, running, name, title, d->getPlaybackPos(ctx));
    } else {
        d->getSongTitle(ctx, ansi, sizeof ansi);
        wsprintfW(line, running_ansi, name, ansi, d->getPlaybackPos(ctx));
    }
    Print(line);
    if (ctx) d->destroyPlayer(ctx); /* every context before its driver is unloaded */
}

int main(void) {
    static const WCHAR pattern[] = L"*.dll";
    static WCHAR path[1024]; /* static: a frame of more than a page would need the C runtime's stack probe */
    WCHAR line[400];
    WIN32_FIND_DATAW found;
    HANDLE search;
    unsigned long folder, i;
    int drivers = 0;
    /* Full paths: a bare name would also be looked for in the current and the system folders. */
    folder = GetModuleFileNameW(0, path, 1024 - 260);
    if (folder == 0 || folder >= 1024 - 260 - 1) return 2; /* cut: too deep a folder for this host */
    while (folder && path[folder - 1] != '\\') --folder;
    for (i = 0; (path[folder + i] = pattern[i]) != 0; ++i) continue;
    search = FindFirstFileW(path, &found);
    while (search != INVALID_HANDLE_VALUE) {
        HMODULE dll;
        Driver d;
        for (i = 0; (path[folder + i] = found.cFileName[i]) != 0; ++i) continue;
        dll = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : LoadLibraryW(path);
        if (dll && Bind(dll, &d)) {
            Report(&d);
            ++drivers;
        } else if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            wsprintfW(line, L"%s: not a player driver, skipped\r\n", found.cFileName);
            Print(line);
        }
        if (dll) FreeLibrary(dll);
        if (!FindNextFileW(search, &found)) break;
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    if (!drivers) Print(L"no player driver beside this program\r\n");
    return drivers ? 0 : 1;
}
