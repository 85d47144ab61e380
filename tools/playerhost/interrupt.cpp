#include "interrupt.h"

#include "exit_codes.h"

namespace playerhost {

namespace {

constexpr DWORD kGrace = 2000;  // ms for the run to end by itself

HANDLE g_asked = nullptr;
HANDLE g_ended = nullptr;
LONG g_count = 0;

[[noreturn]] void EndNow() {
    // The run may be blocked inside the driver, holding who knows what: nothing is unwound.
    TerminateProcess(GetCurrentProcess(), kInterrupted);
    for (;;) Sleep(INFINITE);
}

// Once asked, the run has its grace to end; then the process ends all the same.
DWORD WINAPI Watchdog(void*) {
    WaitForSingleObject(g_asked, INFINITE);
    if (WaitForSingleObject(g_ended, kGrace) != WAIT_OBJECT_0) EndNow();
    return 0;
}

// Returns at once: the system may deliver the next event only after this one's handler returned.
BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    if (InterlockedIncrement(&g_count) > 1) EndNow();
    SetEvent(g_asked);
    // The console closing ends the process as soon as the handler returns: keep it until the run
    // has released the driver, or the grace is over.
    if (type == CTRL_CLOSE_EVENT) WaitForSingleObject(g_ended, kGrace);
    return TRUE;
}

}  // namespace

bool CatchInterrupts() {
    g_asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!g_asked || !g_ended) return false;
    HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    if (!watchdog) return false;
    CloseHandle(watchdog);
    return SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

HANDLE InterruptEvent() {
    return g_asked;
}

bool Interrupted() {
    return g_asked && WaitForSingleObject(g_asked, 0) == WAIT_OBJECT_0;
}

void RunEnded() {
    if (g_ended) SetEvent(g_ended);
}

}  // namespace playerhost
