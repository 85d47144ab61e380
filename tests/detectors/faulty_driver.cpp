// A deliberately faulty stand-in driver, against which the soak and the fuzz show that their
// detectors fire. Without a fault it is a correct driver of grebe's profile (its window class, its
// two strings, the repeat value as the option result) that answers from constants, launches the
// player and sees it open, and so passes both. Each build carries one fault (FAULTY_FAULT):
//
//   kNone        the control: neither the soak nor the fuzz may find anything
//   kOverrun     GetSongTitle writes the terminator one unit past the capacity
//   kUnderrun    GetPlayerName writes the byte in front of its buffer
//   kLeak        DestroyPlayer never frees the context
//   kHang        Eject never returns
//   kUnrecorded  isPaused asks IsWindowVisible, a call the recorder has no stand-in for
#include "player.h"

namespace {

enum class Fault { kNone, kOverrun, kUnderrun, kLeak, kHang, kUnrecorded };
constexpr Fault kFault = Fault::FAULTY_FAULT;

constexpr char kWindowClass[] = "MVS_REMOTE_CONTROL";
constexpr char kPlayerName[] = "foobar2000";
constexpr char kExeName[] = "foobar2000.exe";
constexpr char kTitle[] = "Faulty Artist - Faulty Song";

// The A form carries the overrun; the W form copies correctly, so that a detection names the A export.
template <typename Unit>
int CopyTitle(Unit* buffer, int capacity, bool faulty) {
    if (!buffer || capacity < 1) return 0;
    // The fault: the copy counts the terminator outside the capacity.
    int last = faulty && kFault == Fault::kOverrun ? capacity : capacity - 1;
    int n = 0;
    for (; kTitle[n] && n < last; ++n) buffer[n] = static_cast<Unit>(kTitle[n]);
    buffer[n] = 0;
    return n;
}

}  // namespace

// One line per export, as the interface's table reads.
// clang-format off
PLAYER_API ClosePlayer(PlayerContext*) { return 0; }
PLAYER_API DestroyPlayer(PlayerContext* ctx) {
    if (kFault != Fault::kLeak) player::FreeContext(ctx);
    return 0;
}
PLAYER_API Eject(PlayerContext*) {
    // A volatile read on every turn: a loop the compiler must keep, with no call to the platform.
    volatile int spinning = 1;
    while (kFault == Fault::kHang && spinning) {}
    return 0;
}
PLAYER_API GetEXE(char* buffer, int) { player::CopyName(buffer, kExeName); return 0; }
PLAYER_API GetPlaybackPos(PlayerContext*) { return 0; }
PLAYER_API GetPlayerName(char* buffer, int) {
    if (kFault == Fault::kUnderrun && buffer) buffer[-1] = 0;
    player::CopyName(buffer, kPlayerName);
    return 0;
}
PLAYER_API GetPlayerOptions(PlayerContext*, int, int*) { return 0; }
PLAYER_API GetSongTitle(PlayerContext*, char* buffer, int capacity) { CopyTitle(buffer, capacity, true); return 0; }
PLAYER_API GetTrackLen(PlayerContext*) { return 0; }
PLAYER_API GetVolume(PlayerContext*) { return 0; }
extern "C" PlayerContext* WINAPI InitPlayer() { return player::NewContext(); }
PLAYER_API NextTrack(PlayerContext*) { return 0; }
PLAYER_API PlayPause(PlayerContext*) { return 0; }
PLAYER_API PrevTrack(PlayerContext*) { return 0; }
PLAYER_API SetPlayerOptions(PlayerContext*, int, int) { return 0; }
PLAYER_API SetVolume(PlayerContext*, int) { return 0; }
PLAYER_API StartPlayer(PlayerContext* ctx, const char* path) { return player::Launch(kWindowClass, ctx, path); }
PLAYER_API Stop(PlayerContext*) { return 0; }
PLAYER_API isPaused(PlayerContext*) {
    if (kFault == Fault::kUnrecorded) IsWindowVisible(player::FindPlayerWindow(kWindowClass));
    return 0;
}
PLAYER_API isPlayerOpened(PlayerContext*) { return player::IsOpened(kWindowClass); }
PLAYER_API GetSongTitleW(PlayerContext*, wchar_t* buffer, int capacity) { return CopyTitle(buffer, capacity, false); }
PLAYER_API StartPlayerW(PlayerContext* ctx, const wchar_t* path) { return player::LaunchW(kWindowClass, ctx, path); }
// clang-format on
