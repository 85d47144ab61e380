// The driver interface as the project's C++ tools bind it at run time: the export names and one typed
// pointer per export, both in ordinal order, typed from player_api.h. The twenty (1 to 20) are in every
// driver; the Unicode pair (21 and 22) only in drivers from 1.1 on.
#pragma once

#include <windows.h>

#include <bit>

#include "player_api.h"

namespace player_host {

constexpr const char* kExportNames[] = {
    "ClosePlayer",   "DestroyPlayer",    "Eject",        "GetEXE",      "GetPlaybackPos",
    "GetPlayerName", "GetPlayerOptions", "GetSongTitle", "GetTrackLen", "GetVolume",
    "InitPlayer",    "NextTrack",        "PlayPause",    "PrevTrack",   "SetPlayerOptions",
    "SetVolume",     "StartPlayer",      "Stop",         "isPaused",    "isPlayerOpened",
};
constexpr int kExportCount = sizeof kExportNames / sizeof kExportNames[0];
static_assert(kExportCount == 20);

// Ordinals 21 and 22; a host falls back to the A forms where a driver lacks them.
constexpr const char* kUnicodeExportNames[] = {"GetSongTitleW", "StartPlayerW"};
constexpr int kUnicodeExportCount           = sizeof kUnicodeExportNames / sizeof kUnicodeExportNames[0];

// One member per export, in ordinal order, so that a table of bound addresses fills it slot by slot.
// The types are those of the hosts' header, so the interface is stated once.
struct Api {
    decltype(&::ClosePlayer) ClosePlayer;
    decltype(&::DestroyPlayer) DestroyPlayer;
    decltype(&::Eject) Eject;
    decltype(&::GetEXE) GetEXE;
    decltype(&::GetPlaybackPos) GetPlaybackPos;
    decltype(&::GetPlayerName) GetPlayerName;
    decltype(&::GetPlayerOptions) GetPlayerOptions;
    decltype(&::GetSongTitle) GetSongTitle;
    decltype(&::GetTrackLen) GetTrackLen;
    decltype(&::GetVolume) GetVolume;
    decltype(&::InitPlayer) InitPlayer;
    decltype(&::NextTrack) NextTrack;
    decltype(&::PlayPause) PlayPause;
    decltype(&::PrevTrack) PrevTrack;
    decltype(&::SetPlayerOptions) SetPlayerOptions;
    decltype(&::SetVolume) SetVolume;
    decltype(&::StartPlayer) StartPlayer;
    decltype(&::Stop) Stop;
    decltype(&::isPaused) isPaused;
    decltype(&::isPlayerOpened) isPlayerOpened;
    decltype(&::GetSongTitleW) GetSongTitleW;
    decltype(&::StartPlayerW) StartPlayerW;
};
static_assert(sizeof(Api) == (kExportCount + kUnicodeExportCount) * sizeof(FARPROC),
              "one pointer per export, no padding");

using Slots = FARPROC[kExportCount + kUnicodeExportCount];

// The addresses (ordinal order; null where unbound) as the typed table.
inline Api ApiFrom(const Slots& slots) {
    return std::bit_cast<Api>(slots);
}

// Binds every export by name. Returns how many of the twenty are missing; their members are left
// null, as are those of the Unicode pair in a driver without it.
inline int BindByName(HMODULE module, Api& api) {
    Slots slots = {};
    int missing = 0;
    for (int i = 0; i < kExportCount; ++i)
        if (!(slots[i] = GetProcAddress(module, kExportNames[i]))) ++missing;
    for (int i = 0; i < kUnicodeExportCount; ++i)
        slots[kExportCount + i] = GetProcAddress(module, kUnicodeExportNames[i]);
    api = ApiFrom(slots);
    return missing;
}

}  // namespace player_host
