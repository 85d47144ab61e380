/*
 * Turns the command line into an Invocation, or into an exit code when the run ends here. One
 * table of commands drives both the subcommands and their help. CLI11 splits the words and fills
 * the driver, the path and the plain flags; numbers, on/off states and the template stay text
 * until the checks after the parse, which can then word their errors around the command. The parse
 * must come first, because its callbacks set the command those checks rely on.
 */
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include "exit_codes.h"

namespace playerhost {

namespace {

struct CommandInfo {
    const char* name;
    Command command;
    const char* help;
};

// The entries become subcommands in this order. A new command that takes an argument also needs a
// case in the switch in ParseCommandLine.
constexpr CommandInfo kCommands[] = {
    {"status", Command::Status,
     "one status line: player, running, title, position/length, paused, volume, repeat, shuffle; "
     "n/a without the player (exit 1)"},
    {"watch", Command::Watch, "the status line once a second until interrupted (or --count N lines)"},
    {"play-pause", Command::PlayPause, "PlayPause"},
    {"stop", Command::Stop, "Stop"},
    {"next", Command::Next, "NextTrack"},
    {"prev", Command::Prev, "PrevTrack"},
    {"eject", Command::Eject, "Eject"},
    {"volume", Command::Volume, "set the volume, from 0 (silent) to 255 (full)"},
    {"repeat", Command::Repeat, "set the repeat option on or off, or flip it (toggle)"},
    {"shuffle", Command::Shuffle, "set the shuffle option on or off, or flip it (toggle)"},
    {"start", Command::Start,
     "launch PATH through the driver (StartPlayerW, or StartPlayer) and wait for the player"},
    {"close", Command::Close, "ClosePlayer, and wait for the player to close (--wait)"},
    {"list", Command::List, "one line per driver beside playerhost.exe: file, player, executable, running"},
};

constexpr char kUsageText[] =
    "usage: playerhost [OPTIONS] DRIVER COMMAND [ARGS]\n"
    "       playerhost [OPTIONS] list\n"
    "\n"
    "Loads a player driver DLL, binds its twenty exports, creates one context, runs one command,\n"
    "releases the context and unloads the driver.\n";

// Serves as the validator's error text for an empty PATH.
constexpr char kNoPath[] = "start needs the path of the player to launch";

constexpr char kFooter[] =
    "DRIVER is a path to the DLL, or a bare name (kestrel, kestrel.dll) looked up beside playerhost.exe,\n"
    "or auto: the first driver in list's order whose player runs (not for start).\n"
    "Every command but watch and list ends with one status line.\n"
    "\n"
    "--format placeholders: {driver} {player} {exe} {running} {title} {position} {length} {position_s}\n"
    "{length_s} {paused} {volume} {repeat} {shuffle}; {{ and }} for braces. list knows the first four.\n"
    "\n"
    "Exit codes:\n"
    "  0    done\n"
    "  1    the player is not running (status prints its line; others send nothing), or did not start\n"
    "  2    a usage error (nothing loaded)\n"
    "  3    the driver cannot be loaded or bound, or gave no context\n"
    "  4    the driver cannot do what was asked, or the player did not take it\n"
    "  130  interrupted (Ctrl+C)";

// A whole number in [low, high], or the message that names the command and the range.
bool Number(const std::string& text, int low, int high, const std::string& what, int& out,
            std::string& error) {
    size_t used = 0;
    long long value = 0;
    // strtoll would skip leading blanks, so the characters are checked first and " 5" is refused.
    // A sign in the wrong place gets past this test but not the length test: "1-2" stops after one
    // of its three characters.
    bool ok = !text.empty() && text.find_first_not_of("+-0123456789") == std::string::npos;
    if (ok) {
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise be taken for a new one.
        errno = 0;
        char* end = nullptr;
        value = std::strtoll(text.c_str(), &end, 10);
        used = static_cast<size_t>(end - text.c_str());
        // The range is tested on the long long, before the narrowing to int. 4294967296 is
        // therefore refused as a volume, where a 32-bit int would have turned it into 0.
        ok = errno == 0 && used == text.size() && value >= low && value <= high;
    }
    if (ok) {
        // out is written only on success, so after a failure it keeps the value it had.
        out = static_cast<int>(value);
        return true;
    }
    error = what + ": expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
            ", got '" + text + "'";
    return false;
}

// A command with the arguments it takes: "volume N", "start PATH".
std::string WithArguments(const CLI::App* sub) {
    std::string name = sub->get_display_name();
    // Only positional arguments are wanted here; options such as --help have their own list in the
    // help.
    for (const CLI::Option* o : sub->get_options([](const CLI::Option* o) { return o->get_positional(); }))
        name += " " + o->get_name();
    return name;
}

// The usage line first, as the host has always printed it; CLI11's own lists follow.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_description(const CLI::App* app) const override {
        // Only the main app has no parent. Its description is left empty because the usage text
        // already says what the program does.
        return app->get_parent() ? CLI::Formatter::make_description(app) + "\n" : "";
    }
    // The main app prints the fixed text. For a command the line is built, so volume gives "usage:
    // playerhost [OPTIONS] DRIVER volume N", while list leaves DRIVER out because it takes none.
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

// Returns true with inv filled in and code untouched. On false, code holds the exit code, and the
// help, version or error text has already been printed.
bool ParseCommandLine(int argc, char** argv, Invocation& inv, int& code) {
    CLI::App app{"", "playerhost"};
    // A CLI11 subcommand copies its parent's formatter, footer and option style when it is added,
    // so these settings have to stand before the loop over the commands.
    app.formatter(std::make_shared<HelpFormatter>());
    // A Unix path (/home/...) is a path, not a Windows-style /option.
    app.allow_windows_style_options(false);
    app.footer(kFooter);
    // The two literals are joined by the compiler, so PLAYERHOST_VERSION has to be a string
    // literal.
    app.set_version_flag("--version", "playerhost " PLAYERHOST_VERSION, "the version, and nothing else");
    app.get_formatter()->column_width(24);

    bool json = false;
    std::string format;
    app.add_flag("--by-ordinal", inv.byOrdinal,
                 "bind the exports by ordinal (1 to 20, the Unicode pair 21 and 22) instead of by name");
    CLI::Option* jsonFlag = app.add_flag("--json", json, "status and list as one JSON object per line");
    app.add_option("--format", format, "status, watch and list: the line from this template")
        ->type_name("TEMPLATE")
        ->excludes(jsonFlag);
    // Kept as text so that Number can refuse a bad value in a message that names the command and
    // the range, instead of CLI11's conversion error.
    std::string count, wait, number, state;
    app.add_option("--count", count, "watch: stop after N lines")->type_name("N");
    app.add_flag("--follow", inv.follow, "watch: a line only when it differs from the last one");
    app.add_option("--wait", wait, "start, close: wait up to S seconds for the player (default 10)")
        ->type_name("S");
    app.add_option("DRIVER", inv.driver, "the driver: a path, a bare name, or auto")->type_name("");

    for (const CommandInfo& c : kCommands) {
        CLI::App* sub = app.add_subcommand(c.name, c.help);
        // The host's options may stand after the command too.
        sub->fallthrough();
        // c refers to an entry of the static table, not to a loop copy, so the reference is still
        // good when the callback runs during the parse. No other place here sets inv.command.
        sub->callback([&inv, &c] { inv.command = c.command; });
        switch (c.command) {
        case Command::Volume: sub->add_option("N", number, "0 to 255")->required(); break;
        case Command::Repeat:
        case Command::Shuffle: sub->add_option("STATE", state, "on, off or toggle")->required(); break;
        case Command::Start:
            // required() asks only that the argument is there. An empty string, given as "", gets
            // past it, so the validator refuses that; a non-empty return value is the error.
            sub->add_option("PATH", inv.path, "the player's executable")
                ->required()
                ->check(CLI::Validator([](std::string& s) { return s.empty() ? kNoPath : ""; }, ""));
            break;
        default: break;
        }
    }
    // Zero commands are let through so that the checks after the parse can say whether the driver
    // is missing too.
    app.require_subcommand(0, 1);

    // Always returns false, so a caller can report the error and leave in one statement.
    auto usage = [&code](const std::string& message) {
        Fail(message, kUsage);
        Write(stderr, "try: playerhost --help\n");
        code = kUsage;
        return false;
    };
    // Help and version requests are thrown as exceptions derived from ParseError, so their
    // handlers have to come before the general one, or they would be reported as usage errors.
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
        // For "kestrel stpo", kestrel is taken as the driver and stpo is left over, which gives
        // "unknown command stpo". A leftover that starts with a dash is an option, so CLI11's own
        // message is kept.
        const bool command = app.get_subcommands().empty() && !inv.driver.empty() && !extra.empty() &&
                             extra.front().rfind('-', 0) != 0;
        return usage(command ? "unknown command " + extra.front() : e.what());
    }

    // This return also protects the code below: without a subcommand inv.command was not set by a
    // callback, and front() would be called on an empty list.
    if (app.get_subcommands().empty())
        return usage(inv.driver.empty() ? "no driver and no command given" : "no command given");
    const bool list = inv.command == Command::List;
    if (list && !inv.driver.empty()) return usage("list takes no driver, not " + inv.driver);
    if (!list && inv.driver.empty()) return usage("no driver given");
    if (inv.command == Command::Start && inv.driver == kAuto)
        return usage("start needs a named driver: auto finds only a player that runs");

    // The values, in plain words that name the command.
    std::string error;
    const std::string command = app.get_subcommands().front()->get_name();
    if (inv.command == Command::Volume && !Number(number, 0, 255, "volume", inv.number, error))
        return usage(error);
    if (inv.command == Command::Repeat || inv.command == Command::Shuffle) {
        if (state == "on") inv.state = Invocation::OnOff::On;
        else if (state == "off") inv.state = Invocation::OnOff::Off;
        else if (state == "toggle") inv.state = Invocation::OnOff::Toggle;
        else return usage(command + ": expected on, off or toggle, got '" + state + "'");
    }
    // An option that means nothing for the command is a mistake, not something to ignore.
    const bool watch = inv.command == Command::Watch;
    const bool waits = inv.command == Command::Start || inv.command == Command::Close;
    // These options belong to the main app, so CLI11 accepts them with every command. "volume 10
    // --wait 5" parses and is turned down only here.
    for (const char* name : {"--count", "--follow", "--wait"}) {
        const bool fits = std::string(name) == "--wait" ? waits : watch;
        if (app.count(name) && !fits)
            return usage(std::string(name) + " means nothing for " + command + " (it is for " +
                         (std::string(name) == "--wait" ? "start and close" : "watch") + ")");
    }
    // Number runs only if the option was given; otherwise inv.count keeps its default. The upper
    // limit of 1000000000 fits in a 32-bit int.
    if (app.count("--count") && !Number(count, 1, 1000000000, "--count", inv.count, error))
        return usage(error);
    // Unlike --count, zero is allowed here.
    if (app.count("--wait") && !Number(wait, 0, 3600, "--wait", inv.wait, error)) return usage(error);

    if (json) inv.output.kind = Output::Kind::Json;
    // Whether the option was given is tested, not its text. The fields allowed depend on the
    // command, as list knows only those that identify a driver. It cannot override --json, since
    // the two exclude each other in the parse.
    if (app.count("--format")) {
        const Template::Fields fields = list ? Template::Fields::Identity : Template::Fields::Status;
        if (!inv.output.tmpl.Parse(format, fields, error)) return usage(error);
        inv.output.kind = Output::Kind::Template;
    }
    return true;
}

}  // namespace playerhost
