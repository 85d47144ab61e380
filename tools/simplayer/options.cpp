/*
 * Turns option words into an Options object and builds the help text. SplitOptions cuts a string
 * into words, and ParseOptions applies a word list to an object the caller supplies, so a second
 * call on the same object overrides what the first one set. The player names in the help come from
 * the driver table, while its limits and defaults are plain text. The --session-* pairs are
 * collected without a look at their values, which the session player checks.
 */
#include "options.h"

#include <algorithm>
#include <cstdlib>

#include "driver_table.h"

namespace sim {

namespace {

// Accepts a decimal number within low to high, both included, and writes out only on success.
bool ParseInt(const std::string& text, int low, int high, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so anything left at end, as in 12x,
    // refuses the text. A number too big for long comes back as the largest long, which the
    // callers' limits refuse.
    if (*end || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseState(const std::string& text, PlayState& out) {
    if (text == "playing") out = PlayState::Playing;
    else if (text == "paused") out = PlayState::Paused;
    else if (text == "stopped") out = PlayState::Stopped;
    else return false;
    return true;
}

bool ParsePlaylist(const std::string& text, const Track*& out) {
    if (text == "default") out = kPlaylist;
    else if (text == "unicode") out = kUnicodePlaylist;
    else return false;
    return true;
}

}  // namespace

namespace {

// Words joined by separator, the last two by last unless it is null.
std::string Joined(const std::vector<std::string>& words, const char* separator, const char* last) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // With ", " and " or ", three words give "a, b or c"; with a null last, "a, b, c". A
        // single word gets no separator.
        if (i) text += i + 1 == words.size() && last ? last : separator;
        text += words[i];
    }
    return text;
}

}  // namespace

std::string DriverNames(const char* separator, const char* last) {
    std::vector<std::string> names;
    for (const DriverInfo& d : kDrivers) names.emplace_back(d.name);
    return Joined(names, separator, last);
}

std::string CopyNames(const char* separator, const char* last, bool withExe) {
    std::vector<std::string> names;
    for (const DriverInfo& d : kDrivers) {
        std::string copy = d.simExe;
        // A row without a simulated file name adds nothing to the list.
        if (copy.empty()) continue;
        size_t dot = copy.find_last_of('.');
        // Cuts at the last dot, so only the extension goes and earlier dots in the name stay.
        if (!withExe && dot != std::string::npos) copy.resize(dot);
        // Several rows may share one file name. The search keeps the first and so the table's
        // order, which sorting would lose.
        if (std::find(names.begin(), names.end(), copy) == names.end()) names.push_back(copy);
    }
    return Joined(names, separator, last);
}

namespace {

// Breaks text into lines of at most kWidth columns, each after the first indented to the options'
// descriptions.
std::string Wrapped(const std::string& text) {
    constexpr size_t kWidth = 100;
    // The width of "  --player NAME" and its padding, the column where the descriptions in
    // HelpText start. Change both together.
    const std::string indent(25, ' ');
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        // The indent counts for the first line too, since HelpText has put the option's name
        // there. That leaves 75 columns for text. A longer word gets a line of its own, unbroken,
        // and the check for an empty line avoids a blank one before it.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > kWidth) {
            out += line + "\n" + indent;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line + "\n";
}

}  // namespace

// The defaults and the track range are written out by hand, so a change to the initial values in
// Options or to kTrackCount has to be repeated in this text.
std::string HelpText() {
    return "usage: simplayer [OPTIONS]\n"
           "\n"
           "Plays the window of any player that a driver steers. Options come from the environment\n"
           "variable SIMPLAYER_OPTIONS too (the command line wins).\n"
           "\n"
           "  --player NAME          " +
           Wrapped(DriverNames(", ", " or ") + " (default: named by the file: " +
                   CopyNames(", ", nullptr, false) + " or a driver's name)") +
           "  --state STATE          playing, paused or stopped at start (default: playing)\n"
           "  --track N              the track at start, 1 to 4 (default: 1)\n"
           "  --position S           the position at start, in seconds (default: 0)\n"
           "  --volume V             the volume at start, 0 to 255 (default: 200)\n"
           "  --repeat 0|1           repeat at start (default: 0)\n"
           "  --shuffle 0|1          shuffle at start (default: 0)\n"
           "  --playlist NAME        default, or unicode: titles outside every ANSI code page (default: default)\n"
           "  --frozen               the position stands still (default: it advances while playing)\n"
           "  --lifetime S           exit by itself after S seconds (default: run until closed)\n"
           "  --title-window 0|1     Nerine player: 0 answers no title window (default: 1)\n"
           "  --session-NAME VALUE   the media session's script (--player tern): see tools/simplayer/README.md\n"
           "  -h, --help             this text\n"
           "\n"
           "Exit codes: 0 closed, or --help; 2 a bad option or no player to play.\n";
}

std::vector<std::string> SplitOptions(const char* text) {
    std::vector<std::string> words;
    std::string word;
    // A null text counts as an empty one. The loop has no condition because the terminator must
    // also pass through the branch below, which stores the last word before it breaks.
    for (const char* p = text ? text : "";; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || !*p) {
            // Blanks in a row store nothing. There is no quoting, so a value cannot contain a
            // blank: "--track 2  --frozen" gives three words.
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (!*p) break;
        } else {
            word += *p;
        }
    }
    return words;
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    // One day. ModelOf multiplies the position by 1000, and 86400000 still fits an int.
    constexpr int kMaxSeconds = 24 * 3600;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--frozen") {
            o.frozen = true;
            continue;
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        static const char* const kValued[] = {"--player",       "--state",   "--track",   "--position",
                                              "--volume",       "--repeat",  "--shuffle", "--lifetime",
                                              "--title-window", "--playlist"};
        bool known = false;
        for (const char* v : kValued) known = known || name == v;
        // The media session's script, which the session player reads.
        if (!known && name.rfind("--session-", 0) == 0 && i + 1 < args.size()) {
            // Takes the value along with the name and keeps the order given, which ParseScript
            // relies on to let a later pair win.
            o.session.emplace_back(name, args[++i]);
            continue;
        }
        if (!known) {
            error = "unknown option " + name;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "option " + name + " needs a value";
            return false;
        }
        // Whatever follows the name is its value, even when it begins with dashes. Moving i keeps
        // the loop from reading it as an option.
        const std::string& value = args[++i];
        // Receives the 0 or 1 of the switches. It stays 0 when parsing fails, and the function
        // then returns false, with the options before the bad one already applied.
        int n = 0;
        bool ok = true;
        if (name == "--player") o.player = value;
        else if (name == "--state") ok = ParseState(value, o.state);
        else if (name == "--track") ok = ParseInt(value, 1, kTrackCount, o.track);
        else if (name == "--position") ok = ParseInt(value, 0, kMaxSeconds, o.position);
        else if (name == "--volume") ok = ParseInt(value, 0, 255, o.volume);
        else if (name == "--repeat") {
            ok = ParseInt(value, 0, 1, n);
            o.repeat = n;
        } else if (name == "--shuffle") {
            ok = ParseInt(value, 0, 1, n);
            o.shuffle = n;
        } else if (name == "--lifetime") ok = ParseInt(value, 1, kMaxSeconds, o.lifetime);
        else if (name == "--playlist") ok = ParsePlaylist(value, o.playlist);
        else {
            // The last branch takes any name in kValued that has none of its own, at present only
            // --title-window. A new name in that list needs a branch above, or it would set
            // titleWindow.
            ok = ParseInt(value, 0, 1, n);
            o.titleWindow = n;
        }  // --title-window
        if (!ok) {
            error = "bad value '" + value + "' for " + name;
            return false;
        }
    }
    return true;
}

}  // namespace sim
