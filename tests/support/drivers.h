// What the tests know of each driver from the outside: its file, its target window class and the two
// strings it hands out. One row per shipped driver; the suites that hold for all of them run over it.
#pragma once

struct DriverInfo {
    const char* name;         // build/dist/<name>.dll
    const char* windowClass;  // the class its lookups ask for
    const char* playerName;   // GetPlayerName
    const char* exeName;      // GetEXE
};

inline constexpr DriverInfo kDrivers[] = {
    {"kestrel", "Winamp v1.x", "Winamp 2.x", "winamp.exe"},
    {"grebe", "MVS_REMOTE_CONTROL", "foobar2000", "foobar2000.exe"},
    {"sorbet", "MVS_REMOTE_CONTROL_WND", "Winamp 3", "studio.exe"},
    {"rzx", "Marvoss RZX control", "RZX 3 player", "RZXPlayer.exe"},
    {"gxp", "GXPMVSRC_WINDOW", "Windows Media Player", "gxplayer.exe"},
    {"nerine", "Nerine - Main Window", "Nerine player", "nerine.exe"},
};
