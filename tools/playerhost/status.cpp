#include "status.h"

namespace playerhost {

namespace {

constexpr int kTitleCapacity = 1024;
// The longest name a driver hands out is 21 bytes; the rest is headroom for a foreign driver.
constexpr int kNameCapacity = 256;

// Drivers come in three option forms that a host cannot tell apart up front: the value stored
// through the pointer with result 1; the repeat value returned as the result with the pointer left
// alone (shuffle then reads 0); or 0 for every id. So the pointer is pre-set to a sentinel that no
// player answers with: if it changed, the value is what was stored; if not, the result itself is
// the value. Either way nonzero means on, and a driver that cannot read an option reports it off.
constexpr int kUnwritten = static_cast<int>(0x8BADF00Du);

}  // namespace

std::string ReadName(int(WINAPI* get)(char*, int)) {
    char buffer[kNameCapacity] = {};
    get(buffer, kNameCapacity);
    buffer[kNameCapacity - 1] = 0;
    return buffer;
}

bool ReadOption(const Driver& d, int option) {
    int value = kUnwritten;
    int result = d.api().GetPlayerOptions(d.ctx(), option, &value);
    return (value != kUnwritten ? value : result) != 0;
}

Status ReadIdentity(const Driver& d) {
    Status s;
    s.driver = d.name();
    s.player = ReadName(d.api().GetPlayerName);
    s.exe = ReadName(d.api().GetEXE);
    s.running = d.api().isPlayerOpened(d.ctx()) != 0;
    return s;
}

Status ReadStatus(const Driver& d) {
    const player_host::Api& api = d.api();
    PlayerContext* ctx = d.ctx();
    Status s = ReadIdentity(d);
    char title[kTitleCapacity];
    title[0] = 0;
    api.GetSongTitle(ctx, title, kTitleCapacity);
    title[kTitleCapacity - 1] = 0;
    s.title = title;
    s.position = api.GetPlaybackPos(ctx);
    s.length = api.GetTrackLen(ctx);
    s.paused = api.isPaused(ctx) != 0;
    s.volume = api.GetVolume(ctx);
    s.repeat = ReadOption(d, kOptionRepeat);
    s.shuffle = ReadOption(d, kOptionShuffle);
    return s;
}

}  // namespace playerhost
