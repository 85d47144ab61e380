// The simulator's command line. The same options may also come from the environment variable
// SIMPLAYER_OPTIONS, which is how a test scripts a player that a driver launches through the shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model.h"

namespace sim {

struct Options {
    std::string player;  // driver name; empty: taken from the executable's own name
    PlayState state = PlayState::Playing;
    int track = 1;     // 1-based
    int position = 0;  // seconds
    int volume = 200;  // interface units, 0 to 255
    bool repeat = false;
    bool shuffle = false;
    int lifetime = 0;  // seconds; 0 runs until closed
    bool frozen = false;
    bool titleWindow = true;            // Nerine: false answers 0 for the title window
    const Track* playlist = kPlaylist;  // --playlist default|unicode
    bool help = false;
    // Set by the session bridge, not by an option: its windows stand in for a player they do not own,
    // so a close command and a volume set are taken and ignored, and a window's end leaves the
    // program running.
    bool standIn = false;
    // The media session's script (--session-*), read by the session player (tern.cpp).
    std::vector<std::pair<std::string, std::string>> session;
};

// The options with their defaults, as --help prints them; the players are the driver table's.
std::string HelpText();
// The drivers' names in table order, and the simulated players' file names (without .exe unless
// withExe), each once; the last pair joined by last unless it is null.
std::string DriverNames(const char* separator, const char* last = nullptr);
std::string CopyNames(const char* separator, const char* last, bool withExe = true);

// Splits an option string at blanks.
std::vector<std::string> SplitOptions(const char* text);

// Applies args in order, so that a later occurrence wins. On a bad option returns false and
// describes it in error.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

}  // namespace sim
