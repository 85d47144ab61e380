// The driver interface as the project's C++ tools bind it at run time: the twenty export names and
// one typed pointer per export, both in ordinal order (1 to 20), typed from player_api.h.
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
