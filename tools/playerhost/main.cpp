// playerhost: the reference host. It does what a media-control plug-in does with a player driver:
// load the DLL, bind the twenty exports (by name, or by ordinal), create one context with
// InitPlayer, run one command, release the context with DestroyPlayer and unload. It knows nothing
// of the player behind the driver; everything it shows comes through the exports.
//
//   playerhost [OPTIONS] DRIVER COMMAND [ARGS]      playerhost [OPTIONS] list
//
// The rooms: command_line (what is asked), driver (loading and binding), status (reading),
// format (lines, templates, JSON), commands (what is done); exit_codes holds the contract.
#include "command_line.h"
#include "commands.h"

int main(int argc, char** argv) {
    playerhost::Invocation inv;
    int code = 0;
    if (!playerhost::ParseCommandLine(argc, argv, inv, code)) return code;
    return inv.command == playerhost::Command::List ? playerhost::List(inv) : playerhost::RunOnDriver(inv);
}
