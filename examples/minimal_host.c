/* A complete host in C: linked against one driver's import library, it creates a context, prints the
 * player's name, whether it runs, the title and the position, and releases the context. The title is
 * read in UTF-16 through GetSongTitleW, which it binds at run time from the driver it is linked to,
 * so that it also runs with a driver from before 1.1; with such a driver it reads the title through
 * GetSongTitle, the ANSI form, in which letters outside the code page are lost. Its output goes
 * through the system's own DLLs and it calls nothing of the C runtime, so it builds without SDK
 * headers, and with clang and lld-link (/nodefaultlib) without any C runtime; MinGW's gcc adds its
 * start-up code, which imports msvcrt.dll. Valid C89 and C++. */
#include "player_api.h"

/* The system calls this host makes, declared here instead of including windows.h (with C linkage,
 * also when this file is compiled as C++). */
#ifdef __cplusplus
extern "C" {
#endif
typedef int(__stdcall* Proc)(void);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) int __stdcall GetConsoleMode(void* console, unsigned long* mode);
__declspec(dllimport) int __stdcall WriteConsoleW(void* console, const PlayerWChar* text,
                                                  unsigned long length, unsigned long* written,
                                                  void* reserved);
__declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned code_page, unsigned long flags,
                                                        const PlayerWChar* wide, int wide_size, char* text,
                                                        int size, const char* fallback, int* used_fallback);
__declspec(dllimport) int __stdcall GetModuleHandleExW(unsigned long flags, const PlayerWChar* address,
                                                       void** module);
__declspec(dllimport) Proc __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) int __cdecl wsprintfW(PlayerWChar* out, const PlayerWChar* format, ...);
#ifdef __cplusplus
}
#endif

/* UTF-16 to a console as it is; to a pipe or a file as UTF-8. */
static void Print(const PlayerWChar* text) {
    void* out = GetStdHandle((unsigned long)-11 /* STD_OUTPUT_HANDLE */);
    unsigned long size = 0, written = 0, mode = 0;
    char utf8[1024];
    while (text[size]) ++size;
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text, size, &written, 0);
    } else {
        int n = WideCharToMultiByte(65001 /* CP_UTF8 */, 0, text, (int)size, utf8, sizeof utf8, 0, 0);
        WriteFile(out, utf8, (unsigned long)n, &written, 0);
    }
}

/* The linked driver's GetSongTitleW, found from the address of one of its exports; null in a driver
 * from before 1.1. The union turns a function's address into the address the call takes. */
static GetSongTitleWFn BindSongTitleW(void) {
    union {
        InitPlayerFn function;
        const PlayerWChar* address;
    } entry;
    void* driver = 0;
    entry.function = InitPlayer;
    /* GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT */
    if (!GetModuleHandleExW(4 | 2, entry.address, &driver)) return 0;
    return (GetSongTitleWFn)(void (*)(void))GetProcAddress(driver, "GetSongTitleW");
}

int main(void) {
    static const PlayerWChar running[] = L"%hs is running: \"%s\" at %d s\r\n";
    static const PlayerWChar running_ansi[] = L"%hs is running: \"%hs\" at %d s\r\n";
    static const PlayerWChar not_running[] = L"%hs is not running\r\n";
    char name[32], ansi[256];
    PlayerWChar title[256], line[400];
    GetSongTitleWFn getSongTitleW = BindSongTitleW();
    PlayerContext* ctx = InitPlayer();
    if (!ctx) {
        Print(L"out of memory\r\n");
        return 1;
    }
    GetPlayerName(name, 0); /* the longest name takes 21 bytes; the second argument is unused */
    if (!isPlayerOpened(ctx)) {
        wsprintfW(line, not_running, name);
    } else if (getSongTitleW) {
        getSongTitleW(ctx, title, sizeof title / sizeof title[0]);
        wsprintfW(line, running, name, title, GetPlaybackPos(ctx));
    } else {
        GetSongTitle(ctx, ansi, sizeof ansi);
        wsprintfW(line, running_ansi, name, ansi, GetPlaybackPos(ctx));
    }
    Print(line);
    DestroyPlayer(ctx);
    return 0;
}
