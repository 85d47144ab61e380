// The driver interface as the project's C++ tools bind it at run time: one typed pointer per export,
// typed from player_api.h, and the table that binds each one by its name. The twenty (ordinals 1 to
// 20) are in every driver; the Unicode pair (21 and 22) only in drivers from 1.1 on.
#pragma once

#include <windows.h>

#include <array>
#include <bit>
#include <cstddef>
#include <type_traits>

#include "export_table.h"
#include "player_api.h"

namespace player_host {

// One member per export. The types are those of the hosts' header, so the interface is stated once.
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

// Stores an address in one member, as that member's type.
template <auto Member>
void Store(Api& api, FARPROC address) {
    using Pointer = std::remove_reference_t<decltype(api.*Member)>;
    api.*Member   = std::bit_cast<Pointer>(address);
}

// An export's name and the member it binds. Each row names both through one token, so that no name
// can be paired with another export's member, whatever their types.
struct Binding {
    const char* name;
    void (*store)(Api&, FARPROC);
};
// clang-format off
#define PLAYER_HOST_BINDING(name) Binding{#name, &Store<&Api::name>}
// clang-format on
inline constexpr Binding kBindings[] = {
    PLAYER_HOST_BINDING(ClosePlayer),
    PLAYER_HOST_BINDING(DestroyPlayer),
    PLAYER_HOST_BINDING(Eject),
    PLAYER_HOST_BINDING(GetEXE),
    PLAYER_HOST_BINDING(GetPlaybackPos),
    PLAYER_HOST_BINDING(GetPlayerName),
    PLAYER_HOST_BINDING(GetPlayerOptions),
    PLAYER_HOST_BINDING(GetSongTitle),
    PLAYER_HOST_BINDING(GetTrackLen),
    PLAYER_HOST_BINDING(GetVolume),
    PLAYER_HOST_BINDING(InitPlayer),
    PLAYER_HOST_BINDING(NextTrack),
    PLAYER_HOST_BINDING(PlayPause),
    PLAYER_HOST_BINDING(PrevTrack),
    PLAYER_HOST_BINDING(SetPlayerOptions),
    PLAYER_HOST_BINDING(SetVolume),
    PLAYER_HOST_BINDING(StartPlayer),
    PLAYER_HOST_BINDING(Stop),
    PLAYER_HOST_BINDING(isPaused),
    PLAYER_HOST_BINDING(isPlayerOpened),
    PLAYER_HOST_BINDING(GetSongTitleW),
    PLAYER_HOST_BINDING(StartPlayerW),
};
#undef PLAYER_HOST_BINDING
constexpr int kAllExportCount = static_cast<int>(std::size(kBindings));
// The twenty that every driver has; a host falls back to the A forms where a driver lacks the pair.
constexpr int kExportCount        = 20;
constexpr int kUnicodeExportCount = kAllExportCount - kExportCount;

namespace check {
constexpr bool SameName(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
// The rows are in the export list's order, so that a row's index is the export's ordinal - 1.
constexpr bool InExportOrder() {
    if (std::size(kBindings) != std::size(kExports)) return false;
    for (std::size_t i = 0; i < std::size(kBindings); ++i)
        if (kExports[i].ordinal != static_cast<int>(i) + 1 || !SameName(kBindings[i].name, kExports[i].name))
            return false;
    return true;
}
}  // namespace check
static_assert(check::InExportOrder(), "kBindings lists every export of the export list, in ordinal order");
// Every member is bound by a row: a member without one would stay null in every host.
static_assert(sizeof(Api) == kAllExportCount * sizeof(FARPROC), "one member per row, no padding");
static_assert(check::SameName(kBindings[kExportCount - 1].name, "isPlayerOpened"), "the twenty come first");

// The export names in ordinal order: the twenty, and the Unicode pair.
inline constexpr auto kExportNames = [] {
    std::array<const char*, kExportCount> names{};
    for (int i = 0; i < kExportCount; ++i) names[i] = kBindings[i].name;
    return names;
}();
inline constexpr auto kUnicodeExportNames = [] {
    std::array<const char*, kUnicodeExportCount> names{};
    for (int i = 0; i < kUnicodeExportCount; ++i) names[i] = kBindings[kExportCount + i].name;
    return names;
}();

using Slots = FARPROC[kAllExportCount];

// The addresses (ordinal order; null where unbound) as the typed table.
inline Api ApiFrom(const Slots& slots) {
    Api api{};
    for (int i = 0; i < kAllExportCount; ++i) kBindings[i].store(api, slots[i]);
    return api;
}

// Binds every export by name. Returns how many of the twenty are missing; their members are left
// null, as are those of the Unicode pair in a driver without it.
inline int BindByName(HMODULE module, Api& api) {
    Slots slots = {};
    int missing = 0;
    for (int i = 0; i < kExportCount; ++i)
        if (!(slots[i] = GetProcAddress(module, kBindings[i].name))) ++missing;
    for (int i = kExportCount; i < kAllExportCount; ++i) slots[i] = GetProcAddress(module, kBindings[i].name);
    api = ApiFrom(slots);
    return missing;
}

}  // namespace player_host
