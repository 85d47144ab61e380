// simplayer: one program that plays any player of the driver table, by the protocol its row speaks.
// The player comes from --player or, so that a driver's StartPlayer can launch it with no arguments,
// from the program's own file name (a row's SIM file, or a driver's name).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver_table.h"
#include "options.h"
#include "say.h"
#include "sim_window.h"

namespace {

// The row whose driver name, or whose simulated player's file name without .exe, matches, ignoring
// case; null if none.
const DriverInfo* DriverFor(const std::string& name) {
    for (const DriverInfo& d : kDrivers) {
        std::string exe = d.simExe;
        exe = exe.substr(0, exe.find_last_of('.'));
        if (!_stricmp(name.c_str(), d.name) || !_stricmp(name.c_str(), exe.c_str())) return &d;
    }
    return nullptr;
}

// In Unicode: the folder it was started from may be named in any script.
std::string OwnBaseName() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    s = s.substr(s.find_last_of(L"\\/") + 1);
    size_t dot = s.find_last_of(L'.');
    if (dot != std::wstring::npos) s.resize(dot);
    // Only the players' names matter, and they are ASCII; anything else matches none of them.
    std::string name;
    for (wchar_t c : s) name += c < 0x80 ? static_cast<char>(c) : '?';
    return name;
}

int Fail(const std::string& message) {
    sim::Say(STD_ERROR_HANDLE, "simplayer: " + message + "\n");
    return 2;
}

std::string WhichPlayer() {
    return "which player? Name it with --player " + sim::DriverNames("|") +
           " (in SIMPLAYER_OPTIONS for a player that a driver starts), or run a copy of simplayer named "
           "after the player: " +
           sim::CopyNames(", ", " or ");
}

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
        sim::Say(STD_OUTPUT_HANDLE, sim::HelpText());
        return 0;
    }

    const DriverInfo* row = DriverFor(options.player.empty() ? OwnBaseName() : options.player);
    if (!row)
        return Fail(options.player.empty()
                        ? "the program's name, " + OwnBaseName() + ", names no player: " + WhichPlayer()
                        : "unknown player " + options.player + ": " + WhichPlayer());

    std::string why = "cannot create the window";
    std::unique_ptr<sim::PlayerWindow> player;
    if (row->protocol != Protocol::MediaSession) {
        player = sim::MakeWindow(*row, sim::ModelOf(options), options, why);
    } else if (!(player = sim::MakeTern(options, why))) {
        why += " (simplayer --help lists the options)";
    }

    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    if (!player) return Fail(why);
    if (!player->Create(GetModuleHandleA(nullptr), show)) return Fail("cannot create the window");

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
