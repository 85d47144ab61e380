/* A complete host in C: linked against one driver's import library, it creates a context, prints the
 * player's name, whether it runs, the title and the position, and releases the context. Its output
 * goes through the system's own DLLs, so it builds with no C runtime and no SDK headers. */
#include "player_api.h"

/* The three system calls this host prints with, declared here instead of including windows.h. */
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) int __cdecl wsprintfA(char* out, const char* format, ...);

static void print(const char* text) {
    unsigned long size = 0, written = 0;
    while (text[size]) ++size;
    WriteFile(GetStdHandle((unsigned long)-11 /* STD_OUTPUT_HANDLE */), text, size, &written, 0);
}

int main(void) {
    char name[32], title[256], line[400];
    PlayerContext* ctx = InitPlayer();
    if (!ctx) {
        print("out of memory\r\n");
        return 1;
    }
    GetPlayerName(name, 0); /* the longest name takes 21 bytes; the second argument is unused */
    if (isPlayerOpened(ctx)) {
        GetSongTitle(ctx, title, sizeof title);
        wsprintfA(line, "%s is running: \"%s\" at %d s\r\n", name, title, GetPlaybackPos(ctx));
    } else {
        wsprintfA(line, "%s is not running\r\n", name);
    }
    print(line);
    DestroyPlayer(ctx);
    return 0;
}
