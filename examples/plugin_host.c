/* A host that is itself a plug-in: a DLL that a desktop application loads, which steers the players
 * through the drivers in its own folder. Three things set it apart from a host that is an EXE:
 * - It finds its own folder from its own module, not from the process's EXE, which is the
 *   application's and lies elsewhere.
 * - It loads each driver by full path with a search that looks only in the driver's folder and in
 *   the system folder for what the driver needs, never in the current folder or on PATH.
 * - A driver's call waits, without a time-out, for the player's window to answer; a player that
 *   hangs would hang the application's thread with it. So every call to a driver runs on a worker
 *   thread of that driver's own, and the application's thread waits for it at most a time-out. A
 *   call that does not end in time is abandoned: the plug-in answers "not running", sends that
 *   driver nothing more until the call has ended, and never unloads a DLL while a call into it may
 *   still be running.
 * The exports below are what a test host calls; a real plug-in puts the same pattern behind its
 * application's own plug-in interface. Call them from one thread (the application's), never from
 * DllMain. Where windows.h is at hand it is used; without it (no SDK) the few system calls are
 * declared here, as windows.h declares them. */
#ifdef __has_include
#if __has_include(<windows.h>)
#include <windows.h>
#endif
#endif

#include "player_api.h"

#ifdef _WINDOWS_
#define SWAP_IF(target, value, old) InterlockedCompareExchange((target), (value), (old))
#define ADD(target, n)              InterlockedExchangeAdd((target), (n))
#else
typedef void* HANDLE;
typedef void* HMODULE;
typedef int BOOL;
typedef long LONG;
typedef unsigned long DWORD;
typedef unsigned short WCHAR;
#ifdef _WIN64
__extension__ typedef unsigned long long SIZE_T; /* C89 has no 64-bit type: the compiler's own */
#else
typedef unsigned long SIZE_T;
#endif
typedef int(__stdcall* FARPROC)(void);
typedef struct {
    DWORD dwFileAttributes, times[6], nFileSizeHigh, nFileSizeLow, dwReserved0, dwReserved1;
    WCHAR cFileName[260], cAlternateFileName[14];
} WIN32_FIND_DATAW;
__declspec(dllimport) BOOL __stdcall GetModuleHandleExW(DWORD flags, const WCHAR* name, HMODULE* module);
__declspec(dllimport) DWORD __stdcall GetModuleFileNameW(HMODULE module, WCHAR* path, DWORD size);
__declspec(dllimport) HMODULE __stdcall LoadLibraryExW(const WCHAR* path, HANDLE file, DWORD flags);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) BOOL __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) void __stdcall FreeLibraryAndExitThread(HMODULE module, DWORD code);
__declspec(dllimport) DWORD __stdcall GetLastError(void);
__declspec(dllimport) HANDLE __stdcall FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found);
__declspec(dllimport) BOOL __stdcall FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found);
__declspec(dllimport) BOOL __stdcall FindClose(HANDLE search);
__declspec(dllimport) HANDLE
    __stdcall CreateThread(void* security, SIZE_T stack, DWORD(__stdcall* start)(void*), void* parameter,
                           DWORD flags, DWORD* id);
__declspec(dllimport) HANDLE
    __stdcall CreateEventW(void* security, BOOL manual, BOOL initial, const WCHAR* name);
__declspec(dllimport) BOOL __stdcall SetEvent(HANDLE event);
__declspec(dllimport) BOOL __stdcall ResetEvent(HANDLE event);
__declspec(dllimport) DWORD __stdcall WaitForSingleObject(HANDLE object, DWORD ms);
__declspec(dllimport) BOOL __stdcall CloseHandle(HANDLE object);
__declspec(dllimport) HANDLE __stdcall GetProcessHeap(void);
__declspec(dllimport) void* __stdcall HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
__declspec(dllimport) BOOL __stdcall HeapFree(HANDLE heap, DWORD flags, void* block);
__declspec(dllimport) int __stdcall MultiByteToWideChar(unsigned code_page, DWORD flags, const char* text,
                                                        int size, WCHAR* wide, int wide_size);
__declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned code_page, DWORD flags, const WCHAR* wide,
                                                        int wide_size, char* text, int size,
                                                        const char* fallback, BOOL* used_fallback);
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x2
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS       0x4
#define LOAD_WITH_ALTERED_SEARCH_PATH                0x8
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR             0x100
#define LOAD_LIBRARY_SEARCH_SYSTEM32                 0x800
#define ERROR_INVALID_PARAMETER                      87
#define FILE_ATTRIBUTE_DIRECTORY                     0x10
#define INVALID_HANDLE_VALUE                         ((HANDLE)(long)-1)
#define WAIT_OBJECT_0                                0
#define INFINITE                                     0xFFFFFFFF
#define CP_ACP                                       0
#define DLL_PROCESS_ATTACH                           1
#define SWAP_IF(target, value, old)                  __sync_val_compare_and_swap((target), (old), (value))
#define ADD(target, n)                               __sync_fetch_and_add((target), (n))
#endif

#define PLUGIN_EXPORT __declspec(dllexport)
#define TITLE_UNITS   256

enum { MAX_DRIVERS = 32 };
/* A driver's worker: idle, in a call the application waits for, or in one it has given up on. */
enum { IDLE = 0, BUSY = 1, ABANDONED = 2 };
enum { OP_INIT, OP_READ, OP_START };

typedef struct {
    HMODULE dll;
    InitPlayerFn initPlayer;
    DestroyPlayerFn destroyPlayer;
    GetPlayerNameFn getPlayerName;
    isPlayerOpenedFn isPlayerOpened;
    GetSongTitleFn getSongTitle;
    GetSongTitleWFn getSongTitleW; /* null in a driver from before 1.1 */
    GetPlaybackPosFn getPlaybackPos;
    StartPlayerFn startPlayer;
    StartPlayerWFn startPlayerW; /* null in a driver from before 1.1 */
    PlayerContext* ctx;
    HANDLE thread, request, done;
    volatile LONG state, closing;
    /* The call handed to the worker, and its answers, written before it signals done. */
    int op, running, position;
    WCHAR* path; /* OP_START's path, the worker's to free */
    WCHAR title[TITLE_UNITS];
    char name[PLAYER_NAME_BUFFER_SIZE];
} Driver;

static Driver* drivers[MAX_DRIVERS];
static int count;
static DWORD timeoutMs;
static volatile LONG outstanding; /* abandoned calls still running */

/* GetProcAddress returns a FARPROC: the cast through void (*)(void) keeps GCC's -Wcast-function-type
 * quiet. */
#define BIND(dll, type, name) ((type)(void (*)(void))GetProcAddress(dll, name))

static void* Allocate(SIZE_T size) {
    return HeapAlloc(GetProcessHeap(), 0, size);
}
static void Release(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

/* This DLL's module, found from an address inside it: the process's EXE is the application. With
 * take_reference, the module stays loaded until that reference is released. */
static HMODULE ThisModule(int take_reference) {
    HMODULE module = 0;
    DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (!take_reference) flags |= GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    return GetModuleHandleExW(flags, (const WCHAR*)(const void*)&count, &module) ? module : 0;
}

/* The full path of this DLL's folder with its final backslash and room for a file name after it;
 * any length (a buffer that grows until the path fits). Null on failure; the caller frees it. */
static WCHAR* ThisFolder(DWORD room, DWORD* length) {
    HMODULE module = ThisModule(0);
    DWORD size = 256, n = 0;
    WCHAR* path = 0;
    while (module) {
        Release(path);
        path = (WCHAR*)Allocate((size + room) * sizeof(WCHAR));
        if (!path) return 0;
        n = GetModuleFileNameW(module, path, size);
        if (n == 0) break;
        if (n < size) { /* it fitted; a cut path fills the buffer */
            while (n && path[n - 1] != '\\') --n;
            *length = n;
            return path;
        }
        size *= 2;
    }
    Release(path);
    return 0;
}

/* The driver's folder and the system folder only, for the driver and what it imports. Windows
 * before 8 without update KB2533623 lacks these flags and refuses them; there the full path with
 * the altered search order still looks in the driver's folder first. */
static HMODULE LoadByFullPath(const WCHAR* path) {
    HMODULE dll = LoadLibraryExW(path, 0, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!dll && GetLastError() == ERROR_INVALID_PARAMETER)
        dll = LoadLibraryExW(path, 0, LOAD_WITH_ALTERED_SEARCH_PATH);
    return dll;
}

/* Binds by name; 0 when an export is missing (not a player driver). The W pair may be missing. */
static int Bind(Driver* d) {
    d->initPlayer = BIND(d->dll, InitPlayerFn, "InitPlayer");
    d->destroyPlayer = BIND(d->dll, DestroyPlayerFn, "DestroyPlayer");
    d->getPlayerName = BIND(d->dll, GetPlayerNameFn, "GetPlayerName");
    d->isPlayerOpened = BIND(d->dll, isPlayerOpenedFn, "isPlayerOpened");
    d->getSongTitle = BIND(d->dll, GetSongTitleFn, "GetSongTitle");
    d->getSongTitleW = BIND(d->dll, GetSongTitleWFn, "GetSongTitleW");
    d->getPlaybackPos = BIND(d->dll, GetPlaybackPosFn, "GetPlaybackPos");
    d->startPlayer = BIND(d->dll, StartPlayerFn, "StartPlayer");
    d->startPlayerW = BIND(d->dll, StartPlayerWFn, "StartPlayerW");
    return d->initPlayer && d->destroyPlayer && d->getPlayerName && d->isPlayerOpened && d->getSongTitle &&
           d->getPlaybackPos && d->startPlayer;
}

/* On the worker: the call the application handed over. */
static void Perform(Driver* d) {
    char ansi[TITLE_UNITS * 2];
    if (d->op == OP_INIT) {
        d->ctx = d->initPlayer();
        d->getPlayerName(d->name, 0);
    } else if (d->op == OP_READ) {
        d->title[0] = 0;
        d->position = 0;
        d->running = d->isPlayerOpened(d->ctx);
        if (!d->running) return;
        if (d->getSongTitleW) {
            d->getSongTitleW(d->ctx, (PlayerWChar*)d->title, TITLE_UNITS);
        } else {
            /* The A form: the window manager's conversion, letters outside the code page lost. */
            d->getSongTitle(d->ctx, ansi, sizeof ansi);
            if (!MultiByteToWideChar(CP_ACP, 0, ansi, -1, d->title, TITLE_UNITS)) d->title[0] = 0;
        }
        d->position = d->getPlaybackPos(d->ctx);
    } else if (d->op == OP_START) {
        if (d->startPlayerW) {
            d->startPlayerW(d->ctx, (const PlayerWChar*)d->path);
        } else {
            int size = WideCharToMultiByte(CP_ACP, 0, d->path, -1, 0, 0, 0, 0);
            char* path = size > 0 ? (char*)Allocate((SIZE_T)size) : 0;
            if (path && WideCharToMultiByte(CP_ACP, 0, d->path, -1, path, size, 0, 0))
                d->startPlayer(d->ctx, path);
            Release(path);
        }
        Release(d->path);
        d->path = 0;
    }
}

/* A driver's worker thread: one call at a time, for as long as the plug-in is open. It holds a
 * reference on this DLL, so that the application's FreeLibrary cannot unload the code it runs; an
 * abandoned call that ends after the plug-in was closed unloads its driver and then exits. */
static DWORD __stdcall Worker(void* parameter) {
    Driver* d = (Driver*)parameter;
    HMODULE self = ThisModule(0);
    for (;;) {
        WaitForSingleObject(d->request, INFINITE);
        if (d->closing) break;
        Perform(d);
        SetEvent(d->done);
        /* A call the application gave up on: this worker may take calls again. */
        if (SWAP_IF(&d->state, IDLE, ABANDONED) == ABANDONED) ADD(&outstanding, -1);
    }
    if (d->ctx) d->destroyPlayer(d->ctx); /* every context before its driver is unloaded */
    FreeLibrary(d->dll);
    CloseHandle(d->request);
    CloseHandle(d->done);
    Release(d->path);
    Release(d);
    FreeLibraryAndExitThread(self, 0);
    return 0;
}

/* Hands a call to the worker and waits at most the time-out. 0 when the worker is still in an
 * abandoned call (nothing is handed over), or when this call is abandoned now; path is then freed
 * here or by the worker. Only this thread moves a worker from idle to busy and back; the worker
 * itself moves it from abandoned to idle when the call ends. */
static int Call(Driver* d, int op, WCHAR* path) {
    if (SWAP_IF(&d->state, BUSY, IDLE) != IDLE) {
        Release(path);
        return 0;
    }
    d->op = op;
    d->path = path;
    ResetEvent(d->done); /* a late call's signal */
    SetEvent(d->request);
    if (WaitForSingleObject(d->done, timeoutMs) != WAIT_OBJECT_0) {
        ADD(&outstanding, 1);
        SWAP_IF(&d->state, ABANDONED, BUSY);
        /* Ended between the time-out and now, so the worker saw it busy: taken back here. */
        if (WaitForSingleObject(d->done, 0) != WAIT_OBJECT_0 ||
            SWAP_IF(&d->state, IDLE, ABANDONED) != ABANDONED)
            return 0;
        ADD(&outstanding, -1);
    }
    SWAP_IF(&d->state, IDLE, BUSY);
    return 1;
}

/* A worker for the driver at path; the driver is unloaded again if it is not a driver. */
static Driver* Start(const WCHAR* path) {
    HMODULE reference;
    Driver* d = (Driver*)Allocate(sizeof(Driver));
    if (!d) return 0;
    d->dll = LoadByFullPath(path);
    d->ctx = 0;
    d->path = 0;
    d->state = IDLE;
    d->closing = 0;
    d->name[0] = 0;
    d->thread = 0;
    d->request = CreateEventW(0, 0, 0, 0);
    d->done = CreateEventW(0, 1, 0, 0);
    reference = d->dll && Bind(d) && d->request && d->done ? ThisModule(1) : 0;
    if (reference) d->thread = CreateThread(0, 0, Worker, d, 0, 0);
    if (!d->thread) {
        if (reference) FreeLibrary(reference);
        if (d->dll) FreeLibrary(d->dll);
        if (d->request) CloseHandle(d->request);
        if (d->done) CloseHandle(d->done);
        Release(d);
        return 0;
    }
    Call(d, OP_INIT, 0);
    return d;
}

/* Loads every driver in this DLL's folder (any DLL there that is not a driver is left alone) and
 * starts its worker; each call to a driver then waits at most timeout ms. The number of drivers. */
PLUGIN_EXPORT int PluginOpen(unsigned long timeout) {
    static const WCHAR pattern[] = {'*', '.', 'd', 'l', 'l', 0};
    WIN32_FIND_DATAW found;
    HANDLE search;
    DWORD folder = 0, i;
    WCHAR* path;
    if (count) return count;
    timeoutMs = timeout;
    path = ThisFolder(260, &folder);
    if (!path) return 0;
    for (i = 0; i < sizeof pattern / sizeof pattern[0]; ++i) path[folder + i] = pattern[i];
    search = FindFirstFileW(path, &found);
    while (search != INVALID_HANDLE_VALUE && count < MAX_DRIVERS) {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            for (i = 0; (path[folder + i] = found.cFileName[i]) != 0; ++i) continue;
            drivers[count] = Start(path);
            if (drivers[count]) ++count;
        }
        if (!FindNextFileW(search, &found)) break;
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    Release(path);
    return count;
}

/* Driver i's player name (PLAYER_NAME_BUFFER_SIZE bytes); 0 for no such driver. */
PLUGIN_EXPORT int PluginPlayerName(int i, char* name) {
    int n;
    if (i < 0 || i >= count || !name) return 0;
    for (n = 0; (name[n] = drivers[i]->name[n]) != 0; ++n) continue;
    return 1;
}

/* Reads driver i's player: 1 while it runs, with its title (UTF-16, cut to capacity - 1 units) and
 * position in seconds; 0 when it does not run, or did not answer within the time-out. */
PLUGIN_EXPORT int PluginRead(int i, PlayerWChar* title, int capacity, int* position) {
    Driver* d;
    int n;
    if (i < 0 || i >= count || !title || capacity < 1 || !position) return 0;
    title[0] = 0;
    *position = 0;
    d = drivers[i];
    if (!Call(d, OP_READ, 0) || !d->running) return 0;
    for (n = 0; n < capacity - 1 && d->title[n]; ++n) title[n] = d->title[n];
    if (n && d->title[n] && d->title[n - 1] >= 0xD800 && d->title[n - 1] < 0xDC00) --n; /* a pair whole */
    title[n] = 0;
    *position = d->position;
    return 1;
}

/* Has driver i start its player with path (UTF-16) if it does not run; 1 if the driver did so in
 * time. */
PLUGIN_EXPORT int PluginStart(int i, const PlayerWChar* path) {
    WCHAR* copy;
    int n, size;
    if (i < 0 || i >= count || !path) return 0;
    for (size = 0; path[size]; ++size) continue;
    copy = (WCHAR*)Allocate((SIZE_T)(size + 1) * sizeof(WCHAR));
    if (!copy) return 0;
    for (n = 0; n <= size; ++n) copy[n] = path[n];
    return Call(drivers[i], OP_START, copy); /* the copy outlives an abandoned call */
}

/* Abandoned calls that have not ended yet: their drivers and this DLL stay loaded until they do. */
PLUGIN_EXPORT long PluginOutstanding(void) {
    return ADD(&outstanding, 0);
}

/* Ends every worker. An idle one releases its context and unloads its driver before this returns;
 * one still in an abandoned call does so when the call ends, and keeps this DLL loaded until then. */
PLUGIN_EXPORT void PluginClose(void) {
    int i;
    for (i = 0; i < count; ++i) {
        Driver* d = drivers[i];
        HANDLE thread = d->thread;
        int idle = SWAP_IF(&d->state, IDLE, IDLE) == IDLE;
        d->closing = 1;
        SetEvent(d->request); /* d is the worker's from here on */
        if (idle) WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        drivers[i] = 0;
    }
    count = 0;
}

/* Nothing to do at load or unload: the work starts in PluginOpen and ends in PluginClose, outside the
 * loader's lock. */
BOOL __stdcall DllMain(HMODULE module, DWORD reason, void* reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
