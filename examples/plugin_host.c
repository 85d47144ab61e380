/* A host that is itself a plug-in: a DLL that a desktop application loads, which steers the players
 * through the drivers in its own folder. Four things set it apart from a host that is an EXE:
 * - It finds its own folder from its own module, not from the process's EXE, which is the
 *   application's and lies elsewhere.
 * - It reads each DLL's export table from the file and loads only a DLL that exports the interface,
 *   so that no other DLL in the folder runs its DllMain. It loads a driver by full path with a search
 *   that looks only in the driver's folder and in the system folder for what the driver needs, never
 *   in the current folder or on PATH.
 * - A driver's call waits, without a time-out, for the player's window to answer; a player that
 *   hangs would hang the application's thread with it. So every call to a driver runs on a worker
 *   thread of that driver's own, and the application's thread waits for it at most a time-out. A
 *   call that does not end in time is abandoned: the plug-in answers "not running", reads that
 *   driver as hung (PluginState), sends it nothing more until the call has ended, and never unloads
 *   a DLL while a call into it may still be running.
 * - Each call has a number, and the worker only ever moves its own call's state on. So a call that
 *   ends late cannot touch a newer one, and the answers the application reads are always those of
 *   the call it made.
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
    __stdcall CreateFileW(const WCHAR* path, DWORD access, DWORD share, void* security, DWORD disposition,
                          DWORD flags, HANDLE model);
__declspec(dllimport) BOOL
    __stdcall ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void* overlapped);
__declspec(dllimport) DWORD __stdcall SetFilePointer(HANDLE file, LONG low, LONG* high, DWORD method);
__declspec(dllimport) HANDLE
    __stdcall CreateThread(void* security, SIZE_T stack, DWORD(__stdcall* start)(void*), void* parameter,
                           DWORD flags, DWORD* id);
__declspec(dllimport) HANDLE
    __stdcall CreateEventW(void* security, BOOL manual, BOOL initial, const WCHAR* name);
__declspec(dllimport) BOOL __stdcall SetEvent(HANDLE event);
__declspec(dllimport) DWORD __stdcall WaitForSingleObject(HANDLE object, DWORD ms);
__declspec(dllimport) DWORD __stdcall GetTickCount(void);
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
#define GENERIC_READ                                 0x80000000
#define FILE_SHARE_READ                              0x1
#define FILE_SHARE_WRITE                             0x2
#define FILE_SHARE_DELETE                            0x4
#define OPEN_EXISTING                                3
#define FILE_BEGIN                                   0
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
#define PATH_UNITS    32768 /* the longest path Windows takes, terminator included */

enum { MAX_DRIVERS = 32 };
/* What PluginState answers for a driver, as of its last call. */
enum { PLUGIN_NO_DRIVER = 0, PLUGIN_ANSWERING = 1, PLUGIN_NOT_RUNNING = 2, PLUGIN_HUNG = 3 };
enum { OP_INIT, OP_READ, OP_START };

/* A driver's state is one word: its current call's number above the low three bits, its phase in
 * them.
 * FREE      no worker: the slot may take a driver.
 * IDLE      the worker waits for a call.             BUSY  in a call the application waits for.
 * ABANDONED in a call the application gave up on.   LEFT  the same, after PluginClose.
 * QUIT      the worker is to end, or is ending.
 * Each change is a compare-and-swap from the word it expects. The application hands a call over
 * (IDLE to BUSY with the next number), gives up on it (BUSY to ABANDONED), leaves the driver at
 * PluginClose (IDLE to QUIT, ABANDONED to LEFT) and takes it back at PluginOpen (LEFT to
 * ABANDONED). The worker ends a call (BUSY or ABANDONED to IDLE, LEFT to QUIT) and frees the slot
 * (QUIT to FREE), always from the number of the call it performed: a call that ends late can move
 * no newer call, and the application reads the answers only in the word of its own call. */
enum { FREE = 0, IDLE = 1, BUSY = 2, ABANDONED = 3, LEFT = 4, QUIT = 5 };
#define PHASE(word)  ((word)&7)
#define NUMBER(word) ((word) & ~7L)
#define NEXT(word)   ((LONG)(((DWORD)(word) | 7) + 1)) /* the next call's number, wrapping */

typedef struct {
    volatile LONG state;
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
    int named; /* the first call, InitPlayer's, has ended: name and ctx are set for good */
    /* The call handed to the worker, and its answers, written before the call's state moves on. */
    int op, running, position;
    WCHAR* path; /* OP_START's path, the worker's to free */
    WCHAR title[TITLE_UNITS];
    char name[PLAYER_NAME_BUFFER_SIZE];
} Driver;

/* The slots live as long as this DLL, which a worker keeps loaded while it runs: a worker still in
 * a call after PluginClose finds its slot, and so does PluginOpen when the application loads the
 * plug-in again. drivers lists this opening's slots. */
static Driver slots[MAX_DRIVERS];
static Driver* drivers[MAX_DRIVERS];
static int count;
static DWORD timeoutMs;

/* GetProcAddress returns a FARPROC: the cast through void (*)(void) keeps GCC's -Wcast-function-type
 * quiet. */
#define BIND(dll, type, name) ((type)(void (*)(void))GetProcAddress(dll, name))

static void* Allocate(SIZE_T size) {
    return HeapAlloc(GetProcessHeap(), 0, size);
}
static void Release(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

/* Copies at most capacity - 1 units of a terminated UTF-16 text and a terminator, never half of a
 * surrogate pair. */
static void CopyTitle(WCHAR* to, int capacity, const WCHAR* from) {
    int n;
    for (n = 0; n < capacity - 1 && from[n]; ++n) to[n] = from[n];
    if (n && from[n] && from[n - 1] >= 0xD800 && from[n - 1] < 0xDC00) --n;
    to[n] = 0;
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

/* The exports that a driver of every version has; the W pair may be missing. */
static const char* const needed[] = {"InitPlayer",   "DestroyPlayer",  "GetPlayerName", "isPlayerOpened",
                                     "GetSongTitle", "GetPlaybackPos", "StartPlayer"};
enum {
    NEEDED = sizeof needed / sizeof needed[0],
    NAME_READ = 16 /* the longest name above and its terminator fit */
};

/* Up to size bytes of the file at offset; the number read. */
static DWORD ReadAt(HANDLE file, DWORD offset, unsigned char* buffer, DWORD size) {
    LONG high = 0;
    DWORD got = 0;
    if (SetFilePointer(file, (LONG)offset, &high, FILE_BEGIN) != offset || high != 0 ||
        !ReadFile(file, buffer, size, &got, 0))
        return 0;
    return got;
}

/* A little-endian field of the PE format. */
static DWORD Field(const unsigned char* at, int bytes) {
    DWORD value = 0;
    while (bytes--) value = value << 8 | at[bytes];
    return value;
}

/* A section's place in memory and in the file: RVA, raw size and raw offset. */
typedef struct {
    DWORD start, size, raw;
} Section;

/* Where an RVA lies in the file: inside the raw data of the section that holds it; 0 for nowhere. */
static DWORD FileOffset(const Section* sections, DWORD n, DWORD rva) {
    for (; n; --n, ++sections)
        if (rva >= sections->start && rva - sections->start < sections->size)
            return sections->raw + (rva - sections->start);
    return 0;
}

/* Which of the needed exports the export table of an open PE file names, one bit each. Every
 * offset is the PE format's; every read is bounded, and a damaged file names none. */
static DWORD NamedExports(HANDLE file) {
    unsigned char header[24 + 128], entry[40];
    Section sections[96];
    DWORD pe, table, n, names, total, i, k, found = 0;
    /* The optional header's magic and where its export directory's entry lies, for this width. */
    const DWORD magic = sizeof(void*) == 8 ? 0x20B : 0x10B, entry_at = sizeof(void*) == 8 ? 112 : 96;
    if (ReadAt(file, 0, header, 64) != 64 || header[0] != 'M' || header[1] != 'Z') return 0;
    pe = Field(header + 0x3C, 4);
    if (ReadAt(file, pe, header, sizeof header) != sizeof header || Field(header, 4) != 0x4550) return 0;
    n = Field(header + 6, 2);
    table = pe + 24 + Field(header + 20, 2); /* after the optional header */
    if (Field(header + 24, 2) != magic || Field(header + 20, 2) < entry_at + 8 ||
        Field(header + 20 + entry_at, 4) == 0 || n > 96)
        return 0;
    for (i = 0; i < n; ++i) {
        if (ReadAt(file, table + i * 40, entry, 40) != 40) return 0;
        sections[i].start = Field(entry + 12, 4);
        sections[i].size = Field(entry + 16, 4);
        sections[i].raw = Field(entry + 20, 4);
    }
    i = FileOffset(sections, n, Field(header + 24 + entry_at, 4));
    if (!i || ReadAt(file, i, entry, 40) != 40) return 0;
    total = Field(entry + 24, 4);
    names = FileOffset(sections, n, Field(entry + 32, 4));
    if (!names || total > 65536) return 0; /* ordinals are 16 bits: no more names than that */
    for (i = 0; i < total && found != (1u << NEEDED) - 1; ++i) {
        DWORD at, got, c;
        if (ReadAt(file, names + i * 4, entry, 4) != 4) return 0;
        at = FileOffset(sections, n, Field(entry, 4));
        got = at ? ReadAt(file, at, entry, NAME_READ) : 0;
        for (k = 0; k < NEEDED; ++k) { /* the whole name and its terminator */
            for (c = 0; c < got && needed[k][c] && entry[c] == (unsigned char)needed[k][c]; ++c) continue;
            if (c < got && !needed[k][c] && !entry[c]) found |= 1u << k;
        }
    }
    return found;
}

/* Whether the file at path is a DLL of this plug-in's width that exports the interface. Read from
 * the file before anything loads it, so that no DLL that is not a driver runs its DllMain here. */
static int ExportsTheInterface(const WCHAR* path) {
    DWORD found;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                              OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE_VALUE) return 0;
    found = NamedExports(file);
    CloseHandle(file);
    return found == (1u << NEEDED) - 1;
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

/* Binds by name; 0 when an export is missing. The W pair may be missing. */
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

/* On the worker: the call the application handed over. Every answer is bounded by its buffer,
 * whatever the driver left in it. */
static void Perform(Driver* d) {
    char ansi[TITLE_UNITS * 2];
    WCHAR wide[TITLE_UNITS * 2]; /* one unit at most for each byte */
    if (d->op == OP_INIT) {
        d->ctx = d->initPlayer();
        d->getPlayerName(d->name, 0);
        d->name[PLAYER_NAME_BUFFER_SIZE - 1] = 0;
    } else if (d->op == OP_READ) {
        d->title[0] = 0;
        d->position = 0;
        d->running = d->isPlayerOpened(d->ctx);
        if (!d->running) return;
        if (d->getSongTitleW) {
            d->getSongTitleW(d->ctx, (PlayerWChar*)d->title, TITLE_UNITS);
            d->title[TITLE_UNITS - 1] = 0;
        } else {
            /* The A form: the window manager's conversion, letters outside the code page lost. The
             * whole of it is converted, then cut as the W form is. */
            ansi[0] = 0;
            d->getSongTitle(d->ctx, ansi, sizeof ansi);
            ansi[sizeof ansi - 1] = 0;
            if (!MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, sizeof ansi)) wide[0] = 0;
            CopyTitle(d->title, TITLE_UNITS, wide);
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

/* On the worker, when the call numbered number has ended: moves that call on, and no other. 1 when
 * the worker waits for the next call; 0 when the plug-in was closed meanwhile and the worker ends. */
static int Ended(Driver* d, LONG number) {
    for (;;) { /* the application may move BUSY to ABANDONED, ABANDONED to LEFT or LEFT back, meanwhile */
        LONG phase = PHASE(ADD(&d->state, 0)), next = phase == LEFT ? QUIT : IDLE;
        if (SWAP_IF(&d->state, number | next, number | phase) == (number | phase)) return next == IDLE;
    }
}

/* A driver's worker thread: one call at a time, for as long as the plug-in is open. It holds a
 * reference on this DLL, so that the application's FreeLibrary cannot unload the code it runs; an
 * abandoned call that ends after the plug-in was closed unloads its driver and then exits. */
static DWORD __stdcall Worker(void* parameter) {
    Driver* d = (Driver*)parameter;
    HMODULE self = ThisModule(0);
    LONG word;
    for (;;) {
        WaitForSingleObject(d->request, INFINITE);
        word = ADD(&d->state, 0); /* the call's number: it stays while the call runs */
        if (PHASE(word) == QUIT) break;
        Perform(d);
        if (!Ended(d, NUMBER(word))) {
            CloseHandle(d->thread); /* the application has gone: the handle is the worker's */
            break;
        }
        SetEvent(d->done);
    }
    if (d->ctx) d->destroyPlayer(d->ctx); /* every context before its driver is unloaded */
    FreeLibrary(d->dll);
    CloseHandle(d->request);
    CloseHandle(d->done);
    Release(d->path);
    d->path = 0;
    SWAP_IF(&d->state, NUMBER(word) | FREE, NUMBER(word) | QUIT); /* the slot is free from here on */
    FreeLibraryAndExitThread(self, 0);
    return 0;
}

/* Hands a call to the worker and waits at most the time-out. 0 when the worker is still in an
 * abandoned call (nothing is handed over; path is freed here), or when this call is abandoned now
 * (path is the worker's). */
static int Call(Driver* d, int op, WCHAR* path) {
    LONG word = ADD(&d->state, 0), number = NEXT(word);
    DWORD start, waited;
    if (PHASE(word) != IDLE) {
        Release(path);
        return 0;
    }
    d->op = op;
    d->path = path;
    SWAP_IF(&d->state, number | BUSY, word);
    SetEvent(d->request);
    start = GetTickCount();
    while (ADD(&d->state, 0) != (number | IDLE)) {
        /* done may still hold the signal of a call that ended late: only the word tells which one
         * ended. */
        waited = GetTickCount() - start;
        if (waited >= timeoutMs || WaitForSingleObject(d->done, timeoutMs - waited) != WAIT_OBJECT_0)
            /* Abandoned, unless it ended between the time-out and now. */
            return SWAP_IF(&d->state, number | ABANDONED, number | BUSY) != (number | BUSY);
    }
    return 1;
}

/* Gives a driver up at PluginClose. An idle worker is told to end (1: the caller waits for it and
 * closes its handle); one in an abandoned call ends when the call does. */
static int Leave(Driver* d) {
    for (;;) { /* the call may end meanwhile, and the worker be idle again */
        LONG word = ADD(&d->state, 0);
        if (PHASE(word) == IDLE) {
            SWAP_IF(&d->state, NUMBER(word) | QUIT, word);
            SetEvent(d->request);
            return 1;
        }
        if (SWAP_IF(&d->state, NUMBER(word) | LEFT, word) == word) return 0;
    }
}

/* The slot of a driver still in a call from an earlier opening of the plug-in, taken back as it is:
 * no new context, no new worker, and no call until that one has ended. Null when there is none. */
static Driver* TakeBack(HMODULE dll) {
    int i;
    for (i = 0; i < MAX_DRIVERS; ++i) {
        Driver* d = &slots[i];
        LONG word = ADD(&d->state, 0);
        if (PHASE(word) == LEFT && d->dll == dll &&
            SWAP_IF(&d->state, NUMBER(word) | ABANDONED, word) == word)
            return d;
    }
    return 0;
}

/* A worker for the driver at path, in a free slot; null if the file does not export the interface
 * or cannot be loaded. One whose InitPlayer does not answer in time reads as hung until it does. */
static Driver* Start(const WCHAR* path) {
    HMODULE dll, reference = 0;
    Driver* d = 0;
    int i;
    if (!ExportsTheInterface(path)) return 0;
    dll = LoadByFullPath(path);
    if (!dll) return 0;
    d = TakeBack(dll);
    if (d) {
        FreeLibrary(dll); /* the slot holds a reference of its own */
        return d;
    }
    for (i = 0; i < MAX_DRIVERS && !d; ++i)
        if (PHASE(ADD(&slots[i].state, 0)) == FREE) d = &slots[i];
    if (d) {
        d->dll = dll;
        d->ctx = 0;
        d->path = 0;
        d->named = 0;
        d->running = 0;
        d->name[0] = 0;
        d->request = CreateEventW(0, 0, 0, 0);
        d->done = CreateEventW(0, 0, 0, 0);
        d->thread = 0;
        reference = Bind(d) && d->request && d->done ? ThisModule(1) : 0;
        SWAP_IF(&d->state, NUMBER(d->state) | IDLE, NUMBER(d->state) | FREE);
        if (reference) d->thread = CreateThread(0, 0, Worker, d, 0, 0);
    }
    if (!d || !d->thread) {
        if (reference) FreeLibrary(reference);
        FreeLibrary(dll);
        if (d && d->request) CloseHandle(d->request);
        if (d && d->done) CloseHandle(d->done);
        if (d) SWAP_IF(&d->state, NUMBER(d->state) | FREE, NUMBER(d->state) | IDLE);
        return 0;
    }
    Call(d, OP_INIT, 0);
    return d;
}

/* Whether driver d's InitPlayer has ended: its worker has been idle since, the first call being
 * that one. */
static int Named(Driver* d) {
    if (!d->named && PHASE(ADD(&d->state, 0)) == IDLE) d->named = 1;
    return d->named;
}

/* Loads every driver in this DLL's folder (any DLL there that does not export the interface is left
 * alone, never loaded) and starts its worker; each call to a driver then waits at most timeout ms.
 * A driver still in a call from an earlier opening is taken back, hung as it was. The number of
 * drivers. */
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
            for (i = 0; i < 259 && found.cFileName[i]; ++i) path[folder + i] = found.cFileName[i];
            path[folder + i] = 0;
            drivers[count] = Start(path);
            if (drivers[count]) ++count;
        }
        if (!FindNextFileW(search, &found)) break;
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    Release(path);
    return count;
}

/* Driver i's player name (PLAYER_NAME_BUFFER_SIZE bytes; empty while its InitPlayer has not
 * ended); 0 for no such driver. */
PLUGIN_EXPORT int PluginPlayerName(int i, char* name) {
    const char* from;
    int n;
    if (i < 0 || i >= count || !name) return 0;
    from = Named(drivers[i]) ? drivers[i]->name : "";
    for (n = 0; n < PLAYER_NAME_BUFFER_SIZE - 1 && from[n]; ++n) name[n] = from[n];
    name[n] = 0;
    return 1;
}

/* Reads driver i's player: 1 while it runs, with its title (UTF-16, cut to capacity - 1 units) and
 * position in seconds; 0 when it does not run, or did not answer within the time-out. */
PLUGIN_EXPORT int PluginRead(int i, PlayerWChar* title, int capacity, int* position) {
    Driver* d;
    if (i < 0 || i >= count || !title || capacity < 1 || !position) return 0;
    title[0] = 0;
    *position = 0;
    d = drivers[i];
    if (!Call(d, OP_READ, 0) || !d->running) return 0;
    CopyTitle((WCHAR*)title, capacity, d->title);
    *position = d->position;
    return 1;
}

/* Has driver i start its player with path (UTF-16, shorter than PATH_UNITS) if it does not run; 1
 * if the driver did so in time. */
PLUGIN_EXPORT int PluginStart(int i, const PlayerWChar* path) {
    WCHAR* copy;
    int n, size;
    if (i < 0 || i >= count || !path) return 0;
    for (size = 0; size < PATH_UNITS && path[size]; ++size) continue;
    if (size == PATH_UNITS) return 0;
    copy = (WCHAR*)Allocate((SIZE_T)(size + 1) * sizeof(WCHAR));
    if (!copy) return 0;
    for (n = 0; n <= size; ++n) copy[n] = path[n];
    return Call(drivers[i], OP_START, copy); /* the copy outlives an abandoned call */
}

/* Driver i as of its last call: PLUGIN_ANSWERING (its player ran), PLUGIN_NOT_RUNNING, or
 * PLUGIN_HUNG while a call it did not answer in time has not ended; PLUGIN_NO_DRIVER for no such
 * driver. */
PLUGIN_EXPORT int PluginState(int i) {
    LONG phase;
    if (i < 0 || i >= count) return PLUGIN_NO_DRIVER;
    phase = PHASE(ADD(&drivers[i]->state, 0));
    if (phase != IDLE) return PLUGIN_HUNG;
    return drivers[i]->running ? PLUGIN_ANSWERING : PLUGIN_NOT_RUNNING;
}

/* Abandoned calls that have not ended yet, this opening's and earlier ones': their drivers and this
 * DLL stay loaded until they do. */
PLUGIN_EXPORT long PluginOutstanding(void) {
    long n = 0;
    int i;
    for (i = 0; i < MAX_DRIVERS; ++i) {
        LONG phase = PHASE(ADD(&slots[i].state, 0));
        n += phase == ABANDONED || phase == LEFT;
    }
    return n;
}

/* Ends every worker, and waits at most one time-out in all. An idle one releases its context and
 * unloads its driver, before this returns unless DestroyPlayer is slow; one still in an abandoned
 * call does so when the call ends, and keeps this DLL loaded until then. */
PLUGIN_EXPORT void PluginClose(void) {
    HANDLE ending[MAX_DRIVERS];
    DWORD start = GetTickCount(), waited;
    int i, n = 0;
    for (i = 0; i < count; ++i) {
        if (Leave(drivers[i])) ending[n++] = drivers[i]->thread;
        drivers[i] = 0;
    }
    count = 0;
    for (i = 0; i < n; ++i) {
        waited = GetTickCount() - start;
        WaitForSingleObject(ending[i], waited < timeoutMs ? timeoutMs - waited : 0);
        CloseHandle(ending[i]);
    }
}

/* Nothing to do at load or unload: the work starts in PluginOpen and ends in PluginClose, outside the
 * loader's lock. */
BOOL __stdcall DllMain(HMODULE module, DWORD reason, void* reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
