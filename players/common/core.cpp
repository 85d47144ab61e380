// Mechanics shared by every driver: the module entry, the context record, window lookup, foreground
// activation, the clock and the launch guard.
#include <windows.h>
#include <shellapi.h>

#include "player.h"

// No runtime: this is the PE entry point itself. Nothing to set up or tear down for any reason code.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

namespace player {

namespace {

// FILETIME counts 100 ns intervals since 1601-01-01; this many lie between then and 1970-01-01.
constexpr ULONGLONG kUnixEpochInFileTime = 116444736000000000ULL;
constexpr ULONGLONG kFileTimePerSecond   = 10000000ULL;

// A launch is allowed only when more than this many seconds have passed since the last one.
constexpr LONGLONG kLaunchGuardSeconds = 5;

}  // namespace

HWND FindPlayerWindow(const char* windowClass) {
    return FindWindowA(windowClass, nullptr);
}

void BringPlayerToFront(const char* windowClass) {
    HWND target = FindPlayerWindow(windowClass);
    if (!target) return;
    // No result is examined: with no foreground window, or when this thread owns it, the attach
    // fails, and the switch and the detach are attempted all the same.
    HWND foreground = GetForegroundWindow();
    DWORD self      = GetCurrentThreadId();
    DWORD other     = GetWindowThreadProcessId(foreground, nullptr);
    AttachThreadInput(self, other, TRUE);
    SetForegroundWindow(target);
    AttachThreadInput(self, other, FALSE);
}

LONGLONG ClockNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<LONGLONG>((ticks - kUnixEpochInFileTime) / kFileTimePerSecond);
}

PlayerContext* NewContext() {
    auto* ctx = static_cast<PlayerContext*>(HeapAlloc(GetProcessHeap(), 0, sizeof(PlayerContext)));
    if (ctx) ctx->lastLaunch = 0;
    return ctx;
}

void FreeContext(PlayerContext* ctx) {
    if (ctx) HeapFree(GetProcessHeap(), 0, ctx);
}

int Launch(const char* windowClass, PlayerContext* ctx, const char* path) {
    if (HWND running = FindPlayerWindow(windowClass))
        return static_cast<int>(reinterpret_cast<INT_PTR>(running));
    if (!ctx || !path) return 0;
    LONGLONG now = ClockNow();
    // The guard counts from the moment the previous launch request returned. A clock set back makes
    // the difference negative and blocks until it has passed that moment again.
    if (ctx->lastLaunch != 0 && now - ctx->lastLaunch <= kLaunchGuardSeconds) return static_cast<int>(now);
    ShellExecuteA(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
    ctx->lastLaunch = ClockNow();
    return static_cast<int>(ctx->lastLaunch);
}

void CopyName(char* buffer, const char* name) {
    if (!buffer) return;
    do {
        *buffer++ = *name;
    } while (*name++);
}

int IsOpened(const char* windowClass) {
    return FindPlayerWindow(windowClass) ? 1 : 0;
}

}  // namespace player
