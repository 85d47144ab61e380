// How plugin_host_test steers plugin_driver.dll, which the example plug-in loads into the test's own
// process: the driver's DriverControls export hands out this block.
#pragma once

#include <windows.h>

struct PluginDriverControls {
    HANDLE gate;                // manual-reset, open (set) at load: isPlayerOpened waits at it
    volatile LONG holdDestroy;  // nonzero: DestroyPlayer waits at the gate too
    volatile LONG waiting;      // calls waiting at the gate now
    volatile LONG reads;        // isPlayerOpened calls that passed the gate; each read's position
    volatile LONG spinUs;       // nonzero: after the gate, isPlayerOpened spins 0 to this many µs
    char title[1024];           // GetSongTitle's title, terminated
};

using DriverControlsFn = PluginDriverControls*(__cdecl*)();

// The name GetPlayerName copies: PLAYER_NAME_BUFFER_SIZE bytes that fill the buffer, no terminator.
constexpr char kUnterminatedName[] = "An unterminated name!";
