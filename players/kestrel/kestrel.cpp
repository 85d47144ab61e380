// Winamp 2.x, steered through its own main window: commands as WM_COMMAND ids, queries and settings
// as WM_USER with the query id in lParam and the datum in wParam.
#include "caption.h"
#include "player.h"

namespace {

constexpr char kWindowClass[] = "Winamp v1.x";
constexpr char kPlayerName[]  = "Winamp 2.x";
constexpr char kExeName[]     = "winamp.exe";

// WM_COMMAND ids.
constexpr WPARAM kCmdClose     = 40001;
constexpr WPARAM kCmdOpenFiles = 40029;  // what Winamp's eject button does
constexpr WPARAM kCmdPrev      = 40044;
constexpr WPARAM kCmdPlay      = 40045;
constexpr WPARAM kCmdPause     = 40046;  // pauses, or resumes when paused
constexpr WPARAM kCmdStop      = 40047;
constexpr WPARAM kCmdNext      = 40048;

// WM_USER query ids (lParam).
constexpr LPARAM kQueryState = 104;  // 1 playing, 3 paused, anything else not playing
constexpr LPARAM kQueryTime  = 105;  // wParam 0: position in ms; wParam 1: length in s
constexpr LPARAM kSetVolume  = 122;
constexpr LPARAM kGetShuffle = 250;
constexpr LPARAM kGetRepeat  = 251;
constexpr LPARAM kSetShuffle = 252;
constexpr LPARAM kSetRepeat  = 253;

constexpr int kStatePlaying = 1;
constexpr int kStatePaused  = 3;

constexpr int kCaptionBuffer = 2048;

HWND Winamp() {
    return player::FindPlayerWindow(kWindowClass);
}

// Most exports go straight to their message: without the window the send delivers nothing and the
// query counts as answered 0, which the conversions below then read as Winamp's answer.
int Command(HWND window, WPARAM id) {
    return player::Send(window, WM_COMMAND, id, 0);
}

int Query(HWND window, LPARAM id, WPARAM datum = 0) {
    return player::Send(window, WM_USER, datum, id);
}

// Position comes in milliseconds; Winamp's -1 for "nothing playing" passes through.
int PositionSeconds(int milliseconds) {
    return milliseconds < 0 ? milliseconds : milliseconds / 1000;
}

// The title algorithm on either form of the caption, which differ only in the call that reads it:
// the caption into the working buffer, the cut before the marker, the copy with its zero fill, and
// the cut at the capacity bounded as a window's own answer is, so that its characters stay whole.
template <typename Unit>
int SongTitle(Unit* buffer, int capacity, int(WINAPI* read)(HWND, Unit*, int)) {
    if (!buffer || capacity < 1) return 0;
    buffer[0]   = 0;
    HWND window = Winamp();
    if (!window) return 0;
    // What the window leaves unwritten reads as the caption's end, whatever length it claims.
    Unit caption[kCaptionBuffer];
    for (Unit& unit : caption) unit = 0;
    int length = player::BoundTitle(caption, read(window, caption, kCaptionBuffer), kCaptionBuffer);
    return player::BoundTitle(
        buffer, kestrel::CopyTitle(buffer, capacity, caption, kestrel::TitleLength(caption, length)),
        capacity);
}

// 0 for the options this driver does not serve.
LPARAM OptionQuery(int option, LPARAM repeat, LPARAM shuffle) {
    return option == PLAYER_OPTION_REPEAT ? repeat : option == PLAYER_OPTION_SHUFFLE ? shuffle : 0;
}

}  // namespace

PLAYER_API ClosePlayer(PlayerContext*) {
    HWND window = Winamp();
    return window ? Command(window, kCmdClose) : 0;
}

PLAYER_API DestroyPlayer(PlayerContext* ctx) {
    player::FreeContext(ctx);
    return 0;
}

PLAYER_API Eject(PlayerContext*) {
    HWND window = Winamp();
    if (!window) return 0;
    player::BringPlayerToFront(kWindowClass);
    return PostMessageA(window, WM_COMMAND, kCmdOpenFiles, 0);
}

PLAYER_API GetEXE(char* buffer, int) {
    player::CopyName(buffer, kExeName);
    return 0;
}

PLAYER_API GetPlaybackPos(PlayerContext*) {
    return PositionSeconds(Query(Winamp(), kQueryTime, 0));
}

PLAYER_API GetPlayerName(char* buffer, int) {
    player::CopyName(buffer, kPlayerName);
    return 0;
}

PLAYER_API GetPlayerOptions(PlayerContext*, int option, int* value) {
    LPARAM query = OptionQuery(option, kGetRepeat, kGetShuffle);
    if (!query || !value) return 0;
    *value = Query(Winamp(), query);
    return 1;
}

PLAYER_API GetSongTitle(PlayerContext*, char* buffer, int capacity) {
    return SongTitle(buffer, capacity, GetWindowTextA);
}

PLAYER_API GetTrackLen(PlayerContext*) {
    return Query(Winamp(), kQueryTime, 1);
}

// Winamp 2.x offers no way to read the volume.
PLAYER_API GetVolume(PlayerContext*) {
    return -1;
}

extern "C" PlayerContext* WINAPI InitPlayer() {
    return player::NewContext();
}

PLAYER_API NextTrack(PlayerContext*) {
    return Command(Winamp(), kCmdNext);
}

PLAYER_API PlayPause(PlayerContext*) {
    HWND window = Winamp();
    int state   = Query(window, kQueryState);
    return Command(window, state == kStatePlaying || state == kStatePaused ? kCmdPause : kCmdPlay);
}

PLAYER_API PrevTrack(PlayerContext*) {
    return Command(Winamp(), kCmdPrev);
}

PLAYER_API SetPlayerOptions(PlayerContext*, int option, int value) {
    LPARAM query = OptionQuery(option, kSetRepeat, kSetShuffle);
    if (!query) return 0;
    Query(Winamp(), query, static_cast<WPARAM>(value));
    return 1;
}

PLAYER_API SetVolume(PlayerContext*, int volume) {
    HWND window = Winamp();
    return window ? Query(window, kSetVolume, static_cast<WPARAM>(volume)) : 0;
}

PLAYER_API StartPlayer(PlayerContext* ctx, const char* path) {
    return player::Launch(kWindowClass, ctx, path);
}

PLAYER_API Stop(PlayerContext*) {
    return Command(Winamp(), kCmdStop);
}

PLAYER_API isPaused(PlayerContext*) {
    return Query(Winamp(), kQueryState) == kStatePlaying ? 0 : 1;
}

PLAYER_API isPlayerOpened(PlayerContext*) {
    return player::IsOpened(kWindowClass);
}

PLAYER_API GetSongTitleW(PlayerContext*, wchar_t* buffer, int capacity) {
    return SongTitle(buffer, capacity, GetWindowTextW);
}

PLAYER_API StartPlayerW(PlayerContext* ctx, const wchar_t* path) {
    return player::LaunchW(kWindowClass, ctx, path);
}
