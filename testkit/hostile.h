// A hostile host: calls one driver export with random and hostile arguments and checks what the
// answer may be whatever the player says. Shared by the soak (real players, many threads) and the
// fuzz of the recorded-call layer (a random world).
//
// Buffers come from a GuardedArea: each buffer is exactly as long as the capacity passed and ends
// against a no-access page, so a write past the capacity faults at once; the bytes before it hold a
// pattern that must survive the call.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "driver_table.h"
#include "host_api.h"

namespace hostile {

// What the interface promises of one driver's answers, whatever its player does, is its row of the
// driver table: the option form and the four answer columns.
using Profile = DriverInfo;

// A small, fast generator; every draw is a function of the seed, so runs replay.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // 0 to n - 1 (n > 0).
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    bool OneIn(uint32_t n) { return Below(n) == 0; }
    // Any 32-bit value, the edges and the small numbers drawn often.
    int AnyInt();

  private:
    uint64_t state_;
};

// Mixes values into one seed, so that (seed, driver, export, round) picks one exact replay.
uint64_t MixSeed(uint64_t a, uint64_t b);
// A seed from a name (FNV-1a).
uint64_t NameHash(const char* name);

// Room for one buffer of up to kMaxBuffer bytes, ending against a no-access page.
class GuardedArea {
  public:
    static constexpr int kMaxBuffer = 4096;
    GuardedArea();
    ~GuardedArea();
    GuardedArea(const GuardedArea&) = delete;
    GuardedArea& operator=(const GuardedArea&) = delete;
    bool ok() const { return base_ != nullptr; }
    // Fills the area with a fresh pattern and returns a buffer of exactly `length` bytes that ends
    // at the no-access page (0 <= length <= kMaxBuffer).
    char* Buffer(int length, Rng& rng);
    // True when every byte of the area outside [buffer, buffer + length) still holds the pattern.
    bool IntactOutside(const char* buffer, int length) const;

  private:
    char Pattern(const char* p) const {
        return static_cast<char>((seed_ + static_cast<unsigned>(p - base_) * 7u) | 1u);
    }
    char* base_ = nullptr;   // start of the accessible bytes
    char* guard_ = nullptr;  // the no-access page
    unsigned char seed_ = 0;
};

// The exports by index (ordinal - 1), from the export list: kClosePlayer to kStartPlayerW.
using enum ExportIndex;
inline const char* ExportName(int index) {
    return player_host::kBindings[index].name;
}

// Every export but InitPlayer and DestroyPlayer, which a caller pairs itself.
constexpr int kCallable[] = {
    kClosePlayer, kEject,     kGetEXE,    kGetPlaybackPos, kGetPlayerName, kGetPlayerOptions, kGetSongTitle,
    kGetTrackLen, kGetVolume, kNextTrack, kPlayPause,      kPrevTrack,     kSetPlayerOptions, kSetVolume,
    kStartPlayer, kStop,      kisPaused,  kisPlayerOpened, kGetSongTitleW, kStartPlayerW,
};
static_assert(kCallable[0] == kClosePlayer, "ClosePlayer first, so that a caller can draw it apart");

// Calls export `which` (one of kCallable) with hostile arguments and checks the answer. Returns an
// empty string, or what went wrong with the arguments that showed it. StartPlayer and StartPlayerW
// are given null or a path that names nothing, so that no call launches a program: the caller
// launches the player. The Unicode pair is skipped in a driver that lacks it.
std::string Call(const player_host::Api& api, const Profile& profile, PlayerContext* ctx, int which, Rng& rng,
                 GuardedArea& area);

}  // namespace hostile
