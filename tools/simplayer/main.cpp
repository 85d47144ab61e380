// simplayer: one program that plays any of the six players the drivers steer. The player comes from
// --player or, so that a driver's StartPlayer can launch it with no arguments, from the program's own
// file name (winamp.exe, foobar2000.exe, ..., or a driver's name).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "options.h"
#include "sim_window.h"

namespace {

struct PlayerName {
    const char* driver;
    const char* exe;  // the real player's executable name, without .exe
};

constexpr PlayerName kPlayers[] = {
    {"kestrel", "winamp"}, {"grebe", "foobar2000"}, {"sorbet", "studio"},
    {"gxp", "gxplayer"},   {"rzx", "RZXPlayer"},    {"nerine", "nerine"},
};

// The driver whose name or player executable name matches, ignoring case; empty if none.
std::string DriverFor(const std::string& name) {
    for (const PlayerName& p : kPlayers)
        if (!_stricmp(name.c_str(), p.driver) || !_stricmp(name.c_str(), p.exe)) return p.driver;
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

int Fail(const std::string& message) {
    std::fprintf(stderr, "simplayer: %s\n", message.c_str());
    std::fflush(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The environment first, so that the command line wins.
    std::vector<std::string> args = sim::SplitOptions(std::getenv("SIMPLAYER_OPTIONS"));
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);

    sim::Options options;
    std::string error;
    if (!sim::ParseOptions(args, options, error)) return Fail(error);

    std::string driver = DriverFor(options.player.empty() ? OwnBaseName() : options.player);
    if (driver.empty())
        return Fail(options.player.empty() ? "no --player, and the program's name names no player"
                                           : "unknown player " + options.player);

    std::unique_ptr<sim::PlayerWindow> player;
    if (driver == "kestrel") player = sim::MakeWinamp(options);
    else if (driver == "nerine") player = sim::MakeNerine(options);
    else player = sim::MakeCompanion(driver, options);

    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    if (!player || !player->Create(GetModuleHandleA(nullptr), show)) return Fail("cannot create the window");

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
