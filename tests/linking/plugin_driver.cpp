// A driver from before 1.1 (the A forms alone, no W pair) for the example plug-in's tests, steered
// by the test in the same process (plugin_driver.h): a gate that holds isPlayerOpened, or
// DestroyPlayer, at the exact point a test needs; a count of reads, which each read's position
// reports, so that an answer shows which call it belongs to; an A title of any length; a name that
// fills its buffer with no terminator; reads that take a spread of times. Its DllMain leaves a trace in the process's environment
// (PLUGIN_DRIVER_TRACE), so that a test sees whether a host ran it. Built twice: whole, and with
// PLUGIN_DRIVER_PARTIAL, which exports GetSongTitleW in GetSongTitle's place: a DLL that looks like
// a driver by most of its names and that a host must not load.
#include "plugin_driver.h"

#define PLAYER_NO_DLLIMPORT  // this DLL defines the exports
#include "player_api.h"

namespace {

PluginDriverControls controls{nullptr, 0, 0, 0, 0, "Plugin Artist - Plugin Song"};

void AtTheGate() {
    InterlockedIncrement(&controls.waiting);
    WaitForSingleObject(controls.gate, INFINITE);
    InterlockedDecrement(&controls.waiting);
}

struct Context {
    int unused;
};

}  // namespace

#define DRIVER_API extern "C" __declspec(dllexport)

DRIVER_API PluginDriverControls* __cdecl DriverControls() {
    return &controls;
}

DRIVER_API PlayerContext* WINAPI InitPlayer() {
    return reinterpret_cast<PlayerContext*>(new Context{0});
}
DRIVER_API int WINAPI DestroyPlayer(PlayerContext* ctx) {
    if (controls.holdDestroy) AtTheGate();
    delete reinterpret_cast<Context*>(ctx);
    return 0;
}
DRIVER_API int WINAPI GetPlayerName(char* buffer, int) {
    if (buffer) CopyMemory(buffer, kUnterminatedName, PLAYER_NAME_BUFFER_SIZE);
    return 0;
}
DRIVER_API int WINAPI isPlayerOpened(PlayerContext*) {
    AtTheGate();
    const LONG read = InterlockedIncrement(&controls.reads);
    if (controls.spinUs > 0) {  // a spread of times, the same in every run
        LARGE_INTEGER now, end, frequency;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&end);
        end.QuadPart += frequency.QuadPart * ((read * 7919LL) % (controls.spinUs + 1)) / 1000000;
        do QueryPerformanceCounter(&now);
        while (now.QuadPart < end.QuadPart);
    }
    return 1;
}
#ifdef PLUGIN_DRIVER_PARTIAL
DRIVER_API int WINAPI GetSongTitleW(PlayerContext*, wchar_t* buffer, int capacity) {
    if (buffer && capacity > 0) buffer[0] = 0;
    return 0;
}
#else
DRIVER_API int WINAPI GetSongTitle(PlayerContext*, char* buffer, int capacity) {
    if (!buffer || capacity < 1) return 0;
    int n = 0;
    for (; n < capacity - 1 && controls.title[n]; ++n) buffer[n] = controls.title[n];
    buffer[n] = 0;
    return 0;
}
#endif
DRIVER_API int WINAPI GetPlaybackPos(PlayerContext*) {
    return static_cast<int>(controls.reads);
}
DRIVER_API int WINAPI StartPlayer(PlayerContext*, const char*) {
    return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        SetEnvironmentVariableA(PLUGIN_DRIVER_TRACE, "ran");
        controls.gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    } else if (reason == DLL_PROCESS_DETACH) {
        CloseHandle(controls.gate);
    }
    return TRUE;
}
