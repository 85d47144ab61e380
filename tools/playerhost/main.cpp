// playerhost: the reference host. It does what a media-control plug-in does with a player driver:
// load the DLL, bind the twenty exports (by name, or by ordinal) and the Unicode pair where the
// driver has it, create one context with InitPlayer, run one command, release the context with
// DestroyPlayer and unload. Everything it shows comes through the exports.
//
//   playerhost [OPTIONS] DRIVER COMMAND [ARGS]      playerhost [OPTIONS] list
//
// The rooms: command_line (what is asked), driver (loading and binding), status (reading),
// format (lines, templates, JSON), commands (what is done), interrupt (Ctrl+C), text (UTF-8 inside,
// UTF-16 at the platform, the console's Unicode output); exit_codes holds the contract.
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "text.h"

// The command line as Unicode, so that a path in any script reaches the driver whole: each word is
// kept in UTF-8 extended to lone surrogates, which the parser passes through and the driver's path and
// start's path are turned back from, the same UTF-16 units as given.
int wmain(int argc, wchar_t** wargv) {
    // A DLL that a driver imports is looked for in the system folder (and, at each load, in the
    // driver's own folder), never in the current directory or along PATH.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    std::vector<std::string> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) args.push_back(playerhost::Wtf8(wargv[i]));
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    playerhost::Invocation inv;
    int code = 0;
    if (!playerhost::ParseCommandLine(argc, argv.data(), inv, code)) return code;
    return inv.command == playerhost::Command::List ? playerhost::List(inv) : playerhost::RunOnDriver(inv);
}
