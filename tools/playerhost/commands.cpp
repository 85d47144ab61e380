#include "commands.h"

#include <windows.h>

#include <cstdio>

#include "exit_codes.h"
#include "status.h"

namespace playerhost {

namespace {

constexpr DWORD kWatchInterval = 1000;  // ms

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void PrintStatus(const Driver& d, const Invocation& inv) {
    Print(inv.output.Status(ReadStatus(d)));
}

HANDLE g_interrupted = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    // Let the loop end on its own, so that the context is released and the driver unloaded.
    SetEvent(g_interrupted);
    return TRUE;
}

// The console's width, or 0 when stdout is not a console (a pipe or a file gets plain lines).
int ConsoleWidth() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetFileType(out) != FILE_TYPE_CHAR || !GetConsoleMode(out, &mode) ||
        !GetConsoleScreenBufferInfo(out, &info))
        return 0;
    return info.dwSize.X > 1 ? info.dwSize.X : 80;
}

int Watch(const Driver& d, const Invocation& inv) {
    g_interrupted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    const int width = inv.output.kind == Output::Kind::Json ? 0 : ConsoleWidth();
    size_t shown = 0;
    std::string last;
    int printed = 0;
    for (;;) {
        std::string line = inv.output.Status(ReadStatus(d));
        if (!inv.follow || !printed || line != last) {
            last = line;
            if (width) {
                // Redrawn in place: a line that wrapped could not be returned to, so it is cut to the
                // width, and blanks cover what is left of a longer previous line.
                if (line.size() > static_cast<size_t>(width - 1)) line.resize(width - 1);
                size_t length = line.size();
                if (length < shown) line.append(shown - length, ' ');
                shown = length;
                std::printf("\r%s", line.c_str());
            } else {
                std::printf("%s\n", line.c_str());
            }
            std::fflush(stdout);
            if (++printed == inv.count) break;
        }
        if (WaitForSingleObject(g_interrupted, kWatchInterval) == WAIT_OBJECT_0) break;
    }
    if (width) std::printf("\n");
    std::fflush(stdout);
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    CloseHandle(g_interrupted);
    return kDone;
}

// Value-as-result drivers do not pass the new value on: their player flips the option. So an option
// is set only when the read shows it differs, which is right for every driver that can read it.
void SetOption(const Driver& d, int option, bool on) {
    if (ReadOption(d, option) != on) d.api().SetPlayerOptions(d.ctx(), option, on ? 1 : 0);
}

int Start(const Driver& d, const Invocation& inv, const std::string& player) {
    d.api().StartPlayer(d.ctx(), inv.path.c_str());
    // The shell returns before the player's window exists.
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(inv.wait) * 1000;
    while (!d.api().isPlayerOpened(d.ctx()) && GetTickCount64() < end) Sleep(100);
    PrintStatus(d, inv);
    if (d.api().isPlayerOpened(d.ctx())) return kDone;
    return Fail(player + " did not start within " + std::to_string(inv.wait) + " s", kNotRunning);
}

int Run(const Driver& d, const Invocation& inv) {
    const player_host::Api& api = d.api();
    PlayerContext* ctx = d.ctx();
    if (inv.command == Command::Status) {
        PrintStatus(d, inv);
        return kDone;
    }
    if (inv.command == Command::Watch) return Watch(d, inv);
    const std::string player = ReadName(api.GetPlayerName);
    if (inv.command == Command::Start) return Start(d, inv, player);

    // A host steers only a running player; without the window a driver would send nothing anyway.
    if (!api.isPlayerOpened(ctx)) return Fail(player + " is not running", kNotRunning);
    switch (inv.command) {
    case Command::PlayPause: api.PlayPause(ctx); break;
    case Command::Stop: api.Stop(ctx); break;
    case Command::Next: api.NextTrack(ctx); break;
    case Command::Prev: api.PrevTrack(ctx); break;
    case Command::Eject: api.Eject(ctx); break;
    case Command::Volume: api.SetVolume(ctx, inv.number); break;
    case Command::Repeat: SetOption(d, kOptionRepeat, inv.number != 0); break;
    case Command::Shuffle: SetOption(d, kOptionShuffle, inv.number != 0); break;
    case Command::Close: api.ClosePlayer(ctx); break;
    default: break;
    }
    PrintStatus(d, inv);
    return kDone;
}

// auto: the first driver beside playerhost.exe whose player runs; DLLs that are not drivers are
// passed over, as list passes them over.
int OpenRunning(Driver& d, const Invocation& inv) {
    const std::vector<std::string> paths = DriversBeside();
    if (paths.empty()) return Fail("auto: no driver beside playerhost.exe");
    std::string checked;
    for (const std::string& path : paths) {
        std::string error;
        if (!d.Open(path, inv.byOrdinal, error)) continue;
        if (d.api().isPlayerOpened(d.ctx())) return kDone;
        checked += (checked.empty() ? "" : ", ") + d.name();
        d.Close();
    }
    if (checked.empty()) return Fail("auto: no player driver beside playerhost.exe");
    return Fail("auto: no player is running (asked " + checked + ")", kNotRunning);
}

}  // namespace

int List(const Invocation& inv) {
    for (const std::string& path : DriversBeside()) {
        Driver d;
        std::string error;
        if (!d.Open(path, inv.byOrdinal, error)) {
            // Not fatal: one stray DLL in the folder must not hide the drivers beside it.
            Fail("list: skipped " + error);
            continue;
        }
        Print(inv.output.Listing(ReadIdentity(d)));
    }
    return kDone;
}

int RunOnDriver(const Invocation& inv) {
    Driver d;
    if (inv.driver == kAuto) {
        if (int code = OpenRunning(d, inv)) return code;
    } else {
        std::string error;
        if (!d.Open(DriverPath(inv.driver), inv.byOrdinal, error)) return Fail(error);
    }
    return Run(d, inv);
}

}  // namespace playerhost
