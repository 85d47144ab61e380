#include "hostile.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "paths.h"
#include "player.h"

namespace hostile {

namespace {

constexpr int kSpecialInts[] = {0,   1,   2,     3,       -1,          -2,      10,         100,
                                255, 256, 65535, INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1};

// The page size of every Windows target this project builds for.
constexpr SIZE_T kPage = 4096;
constexpr SIZE_T kAreaPages = (GuardedArea::kMaxBuffer + kPage - 1) / kPage + 1;

std::string Describe(const char* what, int which, const char* args) {
    return std::string(ExportName(which)) + "(" + args + "): " + what;
}

// A capacity in units of `unitSize` bytes, at most as many as the area holds.
int Capacity(Rng& rng, int unitSize) {
    if (rng.OneIn(6)) {
        // Below 1: zero, the edges, any negative number.
        int picks[] = {0, -1, INT_MIN, static_cast<int>(rng.Next() | 0x80000000u)};
        return picks[rng.Below(4)];
    }
    return rng.OneIn(2) ? 1 + static_cast<int>(rng.Below(64))
                        : 1 + static_cast<int>(rng.Below(GuardedArea::kMaxBuffer / unitSize));
}

int OptionId(Rng& rng) {
    uint32_t r = rng.Below(3);
    return r == 0 ? PLAYER_OPTION_REPEAT : r == 1 ? PLAYER_OPTION_SHUFFLE : rng.AnyInt();
}

// A path that names nothing on any machine: a directory that is never made, beside the program.
std::string NowherePath(Rng& rng) {
    std::string path = ExeDir() + "nonexistent-player-dir\\";
    int n = 1 + static_cast<int>(rng.Below(60));
    for (int i = 0; i < n; ++i) path += static_cast<char>('a' + rng.Below(26));
    return path + ".exe";
}

// The same path for the W form: it is plain ASCII, so each byte is one unit.
std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

bool Flag(int v) {
    return v == 0 || v == 1;
}

// The length of a string terminated within the capacity, or -1 when there is no terminator there.
template <typename Unit>
int TerminatedLength(const Unit* buffer, int capacity) {
    for (int i = 0; i < capacity; ++i)
        if (buffer[i] == 0) return i;
    return -1;
}

bool Terminated(const char* buffer, int capacity) {
    return TerminatedLength(buffer, capacity) >= 0;
}

std::string Strings(const player_host::Api& api, const Profile& profile, int which, Rng& rng,
                    GuardedArea& area) {
    const char* expected = which == kGetEXE ? profile.exeName : profile.playerName;
    // The interface asks for at least 15 bytes for the executable's name, 21 for the player's.
    int minimum = which == kGetEXE ? 15 : 21;
    int length =
        minimum + (rng.OneIn(2) ? 0 : static_cast<int>(rng.Below(GuardedArea::kMaxBuffer - minimum)));
    // The area is refilled for a null buffer too, so that a stray write anywhere shows.
    char* buffer = area.Buffer(length, rng);
    if (rng.OneIn(10)) buffer = nullptr;
    int unused = rng.AnyInt();
    auto fn = which == kGetEXE ? api.GetEXE : api.GetPlayerName;
    fn(buffer, unused);
    char args[64];
    snprintf(args, sizeof args, "%s %d bytes, %d", buffer ? "buffer" : "null", length, unused);
    if (!buffer)
        return area.IntactOutside(nullptr, 0) ? "" : Describe("wrote with a null buffer", which, args);
    if (!area.IntactOutside(buffer, length)) return Describe("wrote outside the buffer", which, args);
    if (!Terminated(buffer, length) || strcmp(buffer, expected) != 0)
        return Describe("not the expected name", which, args);
    return "";
}

// GetSongTitle and GetSongTitleW: the buffer holds capacity units of the form (bytes, or UTF-16 units)
// and ends against the guard page either way.
template <typename Unit>
std::string SongTitle(int(PLAYER_CALL* title)(PlayerContext*, Unit*, int), int which, PlayerContext* ctx,
                      Rng& rng, GuardedArea& area) {
    int capacity = Capacity(rng, sizeof(Unit));
    // Below 1 the buffer is a few units (or none) that must stay as they are.
    int length = capacity >= 1 ? capacity : static_cast<int>(rng.Below(17));
    int bytes = length * static_cast<int>(sizeof(Unit));
    Unit* buffer = reinterpret_cast<Unit*>(area.Buffer(bytes, rng));
    if (rng.OneIn(12)) buffer = nullptr;
    int result = title(ctx, buffer, capacity);
    char args[80];
    snprintf(args, sizeof args, "%s %d units, capacity %d", buffer ? "buffer" : "null", length, capacity);
    if (!buffer || capacity < 1) {
        if (!area.IntactOutside(nullptr, 0)) return Describe("wrote without a usable buffer", which, args);
        return "";
    }
    if (!area.IntactOutside(reinterpret_cast<char*>(buffer), bytes))
        return Describe("wrote outside the buffer", which, args);
    int n = TerminatedLength(buffer, capacity);
    if (n < 0) return Describe("title not terminated within the capacity", which, args);
    // The result has no meaning at the interface, but a length it never exceeds the buffer's.
    if (result < 0 || result > capacity - 1)
        return Describe("reported more than the buffer holds", which, args);
    // A title cut at the capacity keeps a character beyond the BMP whole or drops it: never a high
    // half at the end of a full buffer.
    if constexpr (sizeof(Unit) == 2) {
        if (n == capacity - 1 && n > 0 && buffer[n - 1] >= 0xD800 && buffer[n - 1] <= 0xDBFF)
            return Describe("cut between the halves of a surrogate pair", which, args);
    }
    return "";
}

std::string GetOptions(const player_host::Api& api, const Profile& profile, PlayerContext* ctx, Rng& rng,
                       GuardedArea& area) {
    int option = OptionId(rng);
    int* value = reinterpret_cast<int*>(area.Buffer(sizeof(int), rng));
    if (rng.OneIn(8)) value = nullptr;
    int before = value ? *value : 0;
    int result = api.GetPlayerOptions(ctx, option, value);
    bool unchanged = !value || *value == before;
    char args[80];
    snprintf(args, sizeof args, "id %d, %s -> %d", option, value ? "pointer" : "null", result);
    if (!area.IntactOutside(reinterpret_cast<char*>(value), value ? sizeof(int) : 0))
        return Describe("wrote outside the value", kGetPlayerOptions, args);
    bool served = option == PLAYER_OPTION_REPEAT || option == PLAYER_OPTION_SHUFFLE;
    if (!served && (result != 0 || !unchanged))
        return Describe("an unserved id must answer 0 and leave the value alone", kGetPlayerOptions, args);
    switch (profile.options) {
    case OptionForm::ThroughPointer:
        if (!Flag(result)) return Describe("result is not 0 or 1", kGetPlayerOptions, args);
        // A media session's unknown value (the application does not say) reads 0 with the result 0.
        if (result == 0 && !unchanged && !(profile.protocol == Protocol::MediaSession && *value == 0))
            return Describe("answered 0 but wrote the value", kGetPlayerOptions, args);
        break;
    case OptionForm::RepeatAsResult:
        if (!unchanged) return Describe("wrote through the pointer", kGetPlayerOptions, args);
        if (option == PLAYER_OPTION_SHUFFLE && result != 0)
            return Describe("shuffle must read as 0", kGetPlayerOptions, args);
        break;
    case OptionForm::None:
        if (result != 0 || !unchanged) return Describe("no options: must answer 0", kGetPlayerOptions, args);
        break;
    }
    return "";
}

std::string SetOptions(const player_host::Api& api, const Profile& profile, PlayerContext* ctx, Rng& rng) {
    int option = OptionId(rng);
    int value = rng.AnyInt();
    int result = api.SetPlayerOptions(ctx, option, value);
    char args[64];
    snprintf(args, sizeof args, "id %d, %d -> %d", option, value, result);
    bool served = option == PLAYER_OPTION_REPEAT || option == PLAYER_OPTION_SHUFFLE;
    if (profile.setAnswersOne) return result == 1 ? "" : Describe("must answer 1", kSetPlayerOptions, args);
    if (!served && result != 0) return Describe("an unserved id must answer 0", kSetPlayerOptions, args);
    if (profile.options == OptionForm::ThroughPointer && !Flag(result))
        return Describe("result is not 0 or 1", kSetPlayerOptions, args);
    if (profile.options == OptionForm::None && result != 0)
        return Describe("no options: must answer 0", kSetPlayerOptions, args);
    return "";
}

}  // namespace

uint64_t Rng::Next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Rng::AnyInt() {
    if (OneIn(3)) return kSpecialInts[Below(sizeof kSpecialInts / sizeof kSpecialInts[0])];
    return static_cast<int>(static_cast<uint32_t>(Next()));
}

uint64_t MixSeed(uint64_t a, uint64_t b) {
    return Rng(a ^ (b * 0xD6E8FEB86659FD93ull)).Next();
}

uint64_t NameHash(const char* name) {
    uint64_t h = 1469598103934665603ull;
    for (; *name; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    return h;
}

GuardedArea::GuardedArea() {
    auto* pages = static_cast<char*>(
        VirtualAlloc(nullptr, kAreaPages * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!pages) return;
    DWORD old;
    guard_ = pages + (kAreaPages - 1) * kPage;
    if (!VirtualProtect(guard_, kPage, PAGE_NOACCESS, &old)) {
        VirtualFree(pages, 0, MEM_RELEASE);
        return;
    }
    base_ = pages;
}

GuardedArea::~GuardedArea() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

char* GuardedArea::Buffer(int length, Rng& rng) {
    seed_ = static_cast<unsigned char>(rng.Next() | 1);
    // The pattern is cheap to refill and check, and unlikely to be what a driver writes (no zero bytes).
    for (char* p = base_; p < guard_; ++p) *p = Pattern(p);
    return guard_ - length;
}

bool GuardedArea::IntactOutside(const char* buffer, int length) const {
    for (const char* p = base_; p < guard_; ++p) {
        if (buffer && p >= buffer && p < buffer + length) continue;
        if (*p != Pattern(p)) return false;
    }
    return true;
}

std::string Call(const player_host::Api& api, const Profile& profile, PlayerContext* ctx, int which, Rng& rng,
                 GuardedArea& area) {
    char args[64];
    switch (which) {
    case kGetEXE:
    case kGetPlayerName: return Strings(api, profile, which, rng, area);
    case kGetSongTitle: return SongTitle(api.GetSongTitle, which, ctx, rng, area);
    case kGetSongTitleW:
        // A driver from before 1.1 has no Unicode pair; there is nothing to call.
        return api.GetSongTitleW ? SongTitle(api.GetSongTitleW, which, ctx, rng, area) : "";
    case kGetPlayerOptions: return GetOptions(api, profile, ctx, rng, area);
    case kSetPlayerOptions: return SetOptions(api, profile, ctx, rng);
    case kisPaused:
    case kisPlayerOpened: {
        int v = (which == kisPaused ? api.isPaused : api.isPlayerOpened)(ctx);
        snprintf(args, sizeof args, "-> %d", v);
        return Flag(v) ? "" : Describe("result is not 0 or 1", which, args);
    }
    case kGetVolume: {
        int v = api.GetVolume(ctx);
        snprintf(args, sizeof args, "-> %d", v);
        return !profile.volumeUnreadable || v == -1 ? "" : Describe("must answer -1", which, args);
    }
    case kSetVolume:
        api.SetVolume(ctx, rng.OneIn(2) ? static_cast<int>(rng.Below(256)) : rng.AnyInt());
        return "";
    case kStartPlayer: {
        std::string path = NowherePath(rng);
        api.StartPlayer(ctx, rng.OneIn(3) ? nullptr : path.c_str());
        return "";
    }
    case kStartPlayerW: {
        if (!api.StartPlayerW) return "";
        std::wstring path = Wide(NowherePath(rng));
        api.StartPlayerW(ctx, rng.OneIn(3) ? nullptr : path.c_str());
        return "";
    }
    case kClosePlayer: api.ClosePlayer(ctx); return "";
    case kEject: api.Eject(ctx); return "";
    case kGetPlaybackPos: api.GetPlaybackPos(ctx); return "";
    case kGetTrackLen: api.GetTrackLen(ctx); return "";
    case kNextTrack: api.NextTrack(ctx); return "";
    case kPlayPause: api.PlayPause(ctx); return "";
    case kPrevTrack: api.PrevTrack(ctx); return "";
    case kStop: api.Stop(ctx); return "";
    default: return std::string("not a callable export: ") + ExportName(which);
    }
}

}  // namespace hostile
