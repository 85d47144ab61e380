#include "command_line.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "exit_codes.h"

namespace playerhost {

namespace {

struct CommandInfo {
    const char* name;
    Command command;
    const char* help;
};

constexpr CommandInfo kCommands[] = {
    {"status", Command::Status,
     "one status line: player, running, title, position/length, paused, volume, repeat, shuffle"},
    {"watch", Command::Watch, "the status line once a second until interrupted (or --count N lines)"},
    {"play-pause", Command::PlayPause, "PlayPause"},
    {"stop", Command::Stop, "Stop"},
    {"next", Command::Next, "NextTrack"},
    {"prev", Command::Prev, "PrevTrack"},
    {"eject", Command::Eject, "Eject"},
    {"volume", Command::Volume, "set the volume, from 0 (silent) to 255 (full)"},
    {"repeat", Command::Repeat, "set the repeat option, on or off"},
    {"shuffle", Command::Shuffle, "set the shuffle option, on or off"},
    {"start", Command::Start, "launch PATH through the driver (StartPlayer) and wait for the player"},
    {"close", Command::Close, "ClosePlayer (some drivers leave the player running)"},
    {"list", Command::List, "one line per driver beside playerhost.exe: file, player, executable, running"},
};

constexpr char kUsageText[] =
    "usage: playerhost [OPTIONS] DRIVER COMMAND [ARGS]\n"
    "       playerhost [OPTIONS] list\n"
    "\n"
    "Loads a player driver DLL, binds its twenty exports, creates one context, runs one command,\n"
    "releases the context and unloads the driver.\n";

constexpr char kNoPath[] = "start needs the path of the player to launch";

constexpr char kFooter[] =
    "DRIVER is a path to the DLL, or a bare name (kestrel, kestrel.dll) looked up beside playerhost.exe,\n"
    "or auto: the first driver in list's order whose player runs (not for start).\n"
    "Every command but watch and list ends with one status line.\n"
    "\n"
    "--format placeholders: {driver} {player} {exe} {running} {title} {position} {length} {position_s}\n"
    "{length_s} {paused} {volume} {repeat} {shuffle}; {{ and }} for braces. list knows the first four.\n"
    "\n"
    "Exit codes: 0 done; 1 the player is not running (nothing sent) or did not start;\n"
    "2 bad usage, a driver that cannot be loaded or lacks the exports.";

// A command with the arguments it takes: "volume N", "start PATH".
std::string WithArguments(const CLI::App* sub) {
    std::string name = sub->get_display_name();
    for (const CLI::Option* o : sub->get_options([](const CLI::Option* o) { return o->get_positional(); }))
        name += " " + o->get_name();
    return name;
}

// The usage line first, as the host has always printed it; CLI11's own lists follow.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_description(const CLI::App* app) const override {
        return app->get_parent() ? CLI::Formatter::make_description(app) + "\n" : "";
    }
    std::string make_usage(const CLI::App* app, std::string) const override {
        if (!app->get_parent()) return std::string(kUsageText) + "\n";
        return std::string("usage: playerhost [OPTIONS] ") + (app->get_name() == "list" ? "" : "DRIVER ") +
               WithArguments(app) + "\n";
    }
    std::string make_subcommand(const CLI::App* sub) const override {
        std::stringstream out;
        CLI::detail::format_help(out, WithArguments(sub), sub->get_description(), column_width_);
        return out.str();
    }
};

}  // namespace

bool ParseCommandLine(int argc, char** argv, Invocation& inv, int& code) {
    CLI::App app{"", "playerhost"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(kFooter);
    app.set_version_flag("--version", "playerhost " PLAYERHOST_VERSION, "the version, and nothing else");
    app.get_formatter()->column_width(24);

    bool json = false;
    std::string format;
    app.add_flag("--by-ordinal", inv.byOrdinal, "bind the exports by ordinal 1..20 instead of by name");
    CLI::Option* jsonFlag = app.add_flag("--json", json, "status and list as one JSON object per line");
    app.add_option("--format", format, "status, watch and list: the line from this template")
        ->type_name("TEMPLATE")
        ->excludes(jsonFlag);
    app.add_option("--count", inv.count, "watch: stop after N lines")
        ->type_name("N")
        ->check(CLI::Range(1, 1000000000));
    app.add_flag("--follow", inv.follow, "watch: a line only when it differs from the last one");
    app.add_option("--wait", inv.wait, "start: wait up to S seconds for the player (default 10)")
        ->type_name("S")
        ->check(CLI::Range(0, 3600));
    app.add_option("DRIVER", inv.driver, "the driver: a path, a bare name, or auto")->type_name("");

    std::string onOff;
    for (const CommandInfo& c : kCommands) {
        CLI::App* sub = app.add_subcommand(c.name, c.help);
        // The host's options may stand after the command too.
        sub->fallthrough();
        sub->callback([&inv, &c] { inv.command = c.command; });
        switch (c.command) {
        case Command::Volume:
            sub->add_option("N", inv.number, "0 to 255")->required()->check(CLI::Range(0, 255));
            break;
        case Command::Repeat:
        case Command::Shuffle:
            sub->add_option("STATE", onOff, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
            break;
        case Command::Start:
            sub->add_option("PATH", inv.path, "the player's executable")
                ->required()
                ->check(CLI::Validator([](std::string& s) { return s.empty() ? kNoPath : ""; }, ""));
            break;
        default: break;
        }
    }
    app.require_subcommand(0, 1);

    auto usage = [&code](const std::string& message) {
        Fail(message);
        std::fputs("try: playerhost --help\n", stderr);
        code = kUsage;
        return false;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        code = app.exit(e);
        return false;
    } catch (const CLI::CallForVersion& e) {
        code = app.exit(e);
        return false;
    } catch (const CLI::ParseError& e) {
        // A word left over where the command belongs is most likely a command misspelt.
        const std::vector<std::string> extra = app.remaining();
        const bool command = app.get_subcommands().empty() && !inv.driver.empty() && !extra.empty() &&
                             extra.front().rfind('-', 0) != 0;
        return usage(command ? "unknown command " + extra.front() : e.what());
    }

    if (app.get_subcommands().empty())
        return usage(inv.driver.empty() ? "no driver and no command given" : "no command given");
    const bool list = inv.command == Command::List;
    if (list && !inv.driver.empty()) return usage("list takes no driver, not " + inv.driver);
    if (!list && inv.driver.empty()) return usage("no driver given");
    if (inv.command == Command::Start && inv.driver == kAuto)
        return usage("start needs a named driver: auto finds only a player that runs");
    if (inv.command == Command::Repeat || inv.command == Command::Shuffle) inv.number = onOff == "on";

    if (json) inv.output.kind = Output::Kind::Json;
    if (app.count("--format")) {
        std::string error;
        const Template::Fields fields = list ? Template::Fields::Identity : Template::Fields::Status;
        if (!inv.output.tmpl.Parse(format, fields, error)) return usage(error);
        inv.output.kind = Output::Kind::Template;
    }
    return true;
}

}  // namespace playerhost
