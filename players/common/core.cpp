// Mechanics shared by every driver: the module entry, the context record, window lookup, foreground
// activation, the clock and the launch guard.
#include <windows.h>
#include <shellapi.h>

#include "player.h"
#include "title.h"

// No runtime: this is the PE entry point itself. Nothing to set up or tear down for any reason code.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

namespace player {

namespace {

// FILETIME counts 100 ns intervals since 1601-01-01; this many lie between then and 1970-01-01.
constexpr ULONGLONG kUnixEpochInFileTime = 116444736000000000ULL;

// Whole seconds of a count of 100 ns intervals: ticks / 10^7, the remainder dropped. On x86 a 64-bit
// division is libgcc's __udivdi3, which with its unwind table costs a tenth of the file; there
// 10^7 = 2^7 * 78125, the shift takes the 2^7, and the division by 78125 runs as long division in
// 15-bit digits, each step within 32 bits since the remainder stays below 2^17.
ULONGLONG SecondsOf(ULONGLONG ticks) {
#if defined(__x86_64__)
    return ticks / 10000000ULL;
#else
    constexpr unsigned kDivisor = 78125;
    ULONGLONG rest              = ticks >> 7;
    ULONGLONG quotient          = 0;
    unsigned remainder          = 0;
    for (int shift = 60; shift >= 0; shift -= 15) {
        unsigned digit = (remainder << 15) | static_cast<unsigned>((rest >> shift) & 0x7FFF);
        quotient       = (quotient << 15) | (digit / kDivisor);
        remainder      = digit % kDivisor;
    }
    return quotient;
#endif
}

// A launch is allowed only when more than this many seconds have passed since the last one.
constexpr LONGLONG kLaunchGuardSeconds = 5;

// A path of MAX_PATH units or more: the shell's functions are made for shorter ones, and some
// copy the path into a buffer of MAX_PATH on their stack. Counted up to the limit, never beyond.
template <typename Unit>
bool TooLong(const Unit* path) {
    for (int i = 0; i < MAX_PATH; ++i)
        if (!path[i]) return false;
    return true;
}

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
    return static_cast<LONGLONG>(SecondsOf(ticks - kUnixEpochInFileTime));
}

PlayerContext* NewContext() {
    auto* ctx = static_cast<PlayerContext*>(HeapAlloc(GetProcessHeap(), 0, sizeof(PlayerContext)));
    if (ctx) ctx->lastLaunch = 0;
    return ctx;
}

void FreeContext(PlayerContext* ctx) {
    if (ctx) HeapFree(GetProcessHeap(), 0, ctx);
}

// The guard and the launch, once for both forms of Launch; inlined into each, so that a driver that
// finds its player by a window carries no call more than it did.
[[gnu::always_inline]] inline int Guarded(PlayerContext* ctx, const void* path, bool wide) {
    if (!ctx || !path) return 0;
    if (wide ? TooLong(static_cast<const wchar_t*>(path)) : TooLong(static_cast<const char*>(path))) return 0;
    LONGLONG now = ClockNow();
    // The guard counts from the moment the previous launch request returned. A clock set back makes
    // the difference negative and blocks until it has passed that moment again.
    if (ctx->lastLaunch != 0 && now - ctx->lastLaunch <= kLaunchGuardSeconds) return static_cast<int>(now);
    // The shell opens the path in the form the host gave it; its result is not examined.
    if (wide) {
        ShellExecuteW(nullptr, nullptr, static_cast<const wchar_t*>(path), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        ShellExecuteA(nullptr, nullptr, static_cast<const char*>(path), nullptr, nullptr, SW_SHOWNORMAL);
    }
    ctx->lastLaunch = ClockNow();
    return static_cast<int>(ctx->lastLaunch);
}

int Launch(const char* windowClass, PlayerContext* ctx, const void* path, bool wide) {
    if (HWND running = FindPlayerWindow(windowClass))
        return static_cast<int>(reinterpret_cast<INT_PTR>(running));
    return Guarded(ctx, path, wide);
}

int LaunchGuarded(PlayerContext* ctx, const void* path, bool wide) {
    return Guarded(ctx, path, wide);
}

int WholeTitle(wchar_t* buffer, int length, int capacity) {
    if (length > 0 && length == capacity - 1 && IS_HIGH_SURROGATE(buffer[length - 1])) buffer[--length] = 0;
    return length;
}

int BoundTitle(char* buffer, LONG_PTR answer, int capacity) {
    // No code page has a lead byte below 0x80: a title in ASCII asks the system nothing.
    int length     = WholeCharacters(buffer, BoundedLength(buffer, answer, capacity), [](char unit) {
        return unit < 0 && IsDBCSLeadByte(static_cast<BYTE>(unit));
    });
    buffer[length] = 0;
    return length;
}

int BoundTitle(wchar_t* buffer, LONG_PTR answer, int capacity) {
    return WholeTitle(buffer, BoundedTitle(buffer, answer, capacity), capacity);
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
