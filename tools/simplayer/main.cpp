// simplayer: one program that plays any of the six players the drivers steer. The player comes from
// --player or, so that a driver's StartPlayer can launch it with no arguments, from the program's own
// file name (winamp.exe, foobar2000.exe, ..., or a driver's name).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver_table.h"
#include "options.h"
#include "sim_window.h"

namespace {

// The driver whose name, or whose simulated player's file name without .exe, matches, ignoring
// case; empty if none.
std::string DriverFor(const std::string& name) {
    for (const DriverInfo& d : kDrivers) {
        std::string exe = d.simExe;
        exe = exe.substr(0, exe.find_last_of('.'));
        if (!_stricmp(name.c_str(), d.name) || !_stricmp(name.c_str(), exe.c_str())) return d.name;
    }
    return {};
}

// In Unicode: the folder it was started from may be named in any script.
std::string OwnBaseName() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    s = s.substr(s.find_last_of(L"\\/") + 1);
    size_t dot = s.find_last_of(L'.');
    if (dot != std::wstring::npos) s.resize(dot);
    // Only the six players' names matter, and they are ASCII; anything else matches none of them.
    std::string name;
    for (wchar_t c : s) name += c < 0x80 ? static_cast<char>(c) : '?';
    return name;
}

// A windowed program has no console of its own: its text goes to stdout or stderr where they lead
// somewhere (a pipe, a file, a console handed down), else to the console it was started from, if
// there is one.
void Say(DWORD stream, const std::string& text) {
    HANDLE h = GetStdHandle(stream);
    DWORD written, mode;
    if (h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN) {
        if (GetConsoleMode(h, &mode))
            WriteConsoleA(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        else WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        WriteConsoleA(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(console);
    }
    FreeConsole();
}

int Fail(const std::string& message) {
    Say(STD_ERROR_HANDLE, "simplayer: " + message + "\n");
    return 2;
}

constexpr char kWhichPlayer[] =
    "which player? Name it with --player kestrel|grebe|sorbet|gxp|rzx|nerine (in SIMPLAYER_OPTIONS "
    "for a player that a driver starts), or run a copy of simplayer named after the player: "
    "winamp.exe, foobar2000.exe, studio.exe, gxplayer.exe, RZXPlayer.exe or nerine.exe";

}  // namespace

int main(int argc, char** argv) {
    // The environment first, so that the command line wins.
    std::vector<std::string> args = sim::SplitOptions(std::getenv("SIMPLAYER_OPTIONS"));
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);

    sim::Options options;
    std::string error;
    if (!sim::ParseOptions(args, options, error))
        return Fail(error + " (simplayer --help lists the options)");
    if (options.help) {
        Say(STD_OUTPUT_HANDLE, sim::kHelp);
        return 0;
    }

    std::string driver = DriverFor(options.player.empty() ? OwnBaseName() : options.player);
    if (driver.empty())
        return Fail(options.player.empty()
                        ? "the program's name, " + OwnBaseName() + ", names no player: " + kWhichPlayer
                        : "unknown player " + options.player + ": " + kWhichPlayer);

    std::unique_ptr<sim::PlayerWindow> player;
    if (driver == "kestrel") player = sim::MakeWinamp(options);
    else if (driver == "nerine") player = sim::MakeNerine(options);
    else if (driver == "tern") player = sim::MakeTern(options, error);
    else player = sim::MakeCompanion(driver, options);

    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    if (!player)
        return Fail(error.empty() ? "cannot create the window"
                                  : error + " (simplayer --help lists the options)");
    if (!player->Create(GetModuleHandleA(nullptr), show)) return Fail("cannot create the window");

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
