// The driver interface as a host binds it: the twenty export names and one typed pointer per
// export, both in ordinal order (1 to 20). A host needs nothing else of this project: only the
// types of windows.h, and the context stays opaque.
#pragma once

#include <windows.h>

#include <bit>

// Opaque to the host: only the driver that allocated it looks inside.
struct PlayerContext;

namespace player_host {

constexpr const char* kExportNames[] = {
    "ClosePlayer",   "DestroyPlayer",    "Eject",        "GetEXE",      "GetPlaybackPos",
    "GetPlayerName", "GetPlayerOptions", "GetSongTitle", "GetTrackLen", "GetVolume",
    "InitPlayer",    "NextTrack",        "PlayPause",    "PrevTrack",   "SetPlayerOptions",
    "SetVolume",     "StartPlayer",      "Stop",         "isPaused",    "isPlayerOpened",
};
constexpr int kExportCount = sizeof kExportNames / sizeof kExportNames[0];
static_assert(kExportCount == 20);

// One member per export, in ordinal order, so that a table of bound addresses fills it slot by slot.
struct Api {
    int(WINAPI* ClosePlayer)(PlayerContext*);
    int(WINAPI* DestroyPlayer)(PlayerContext*);
    int(WINAPI* Eject)(PlayerContext*);
    int(WINAPI* GetEXE)(char*, int);
    int(WINAPI* GetPlaybackPos)(PlayerContext*);
    int(WINAPI* GetPlayerName)(char*, int);
    int(WINAPI* GetPlayerOptions)(PlayerContext*, int, int*);
    int(WINAPI* GetSongTitle)(PlayerContext*, char*, int);
    int(WINAPI* GetTrackLen)(PlayerContext*);
    int(WINAPI* GetVolume)(PlayerContext*);
    PlayerContext*(WINAPI* InitPlayer)();
    int(WINAPI* NextTrack)(PlayerContext*);
    int(WINAPI* PlayPause)(PlayerContext*);
    int(WINAPI* PrevTrack)(PlayerContext*);
    int(WINAPI* SetPlayerOptions)(PlayerContext*, int, int);
    int(WINAPI* SetVolume)(PlayerContext*, int);
    int(WINAPI* StartPlayer)(PlayerContext*, const char*);
    int(WINAPI* Stop)(PlayerContext*);
    int(WINAPI* isPaused)(PlayerContext*);
    int(WINAPI* isPlayerOpened)(PlayerContext*);
};
static_assert(sizeof(Api) == kExportCount * sizeof(FARPROC), "one pointer per export, no padding");

using Slots = FARPROC[kExportCount];

// The twenty addresses (ordinal order; null where unbound) as the typed table.
inline Api ApiFrom(const Slots& slots) {
    return std::bit_cast<Api>(slots);
}

// Binds every export by name. Returns how many are missing; their members are left null.
inline int BindByName(HMODULE module, Api& api) {
    Slots slots = {};
    int missing = 0;
    for (int i = 0; i < kExportCount; ++i)
        if (!(slots[i] = GetProcAddress(module, kExportNames[i]))) ++missing;
    api = ApiFrom(slots);
    return missing;
}

}  // namespace player_host
