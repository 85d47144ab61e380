// Reading a status: everything a host can learn from a driver, read through the exports, and the two
// facts that the exports cannot show, for the drivers this host ships with.
#pragma once

#include <optional>
#include <string>

#include "driver.h"

namespace playerhost {

constexpr int kOptionRepeat = 1;
constexpr int kOptionShuffle = 2;

// Every string in UTF-8; an empty optional where the driver cannot tell. Without the player every
// value after running is empty: what the driver answers then is its fall-back, not the player's state.
struct Status {
    std::string driver;  // the DLL's file name without ".dll"
    std::string player;
    std::string exe;
    bool running = false;
    std::optional<std::string> title;
    std::optional<int> position;
    std::optional<int> length;
    std::optional<bool> paused;
    std::optional<int> volume;  // a driver that cannot read it answers -1
    std::optional<bool> repeat;
    std::optional<bool> shuffle;
};

// What the twenty exports cannot show about a driver of this family: that it has no options (its
// answers look like a value-as-result driver's with repeat off), and that its ClosePlayer leaves
// the player running. Known for the drivers shipped with the host, by the names they give; a driver
// that is not known is taken at its word.
struct Limits {
    std::optional<OptionForm> form;  // a shipped driver's, from its row
    bool closeLeavesOpen = false;
};
Limits LimitsOf(const std::string& player, const std::string& exe);

// GetPlayerName or GetEXE as UTF-8.
std::string ReadName(int(PLAYER_CALL* get)(char*, int));

// The option form, read with the first answer while the player runs and kept for the run; the
// options as the form gives them.
OptionForm ReadForm(Driver& d, const Status& identity);
bool Readable(OptionForm form, int option);
std::optional<bool> ReadOption(Driver& d, const Status& identity, int option);

// The title, through GetSongTitleW where the driver has it.
std::string ReadTitle(const Driver& d);

// The driver, the player's two names and whether it runs: what list shows.
Status ReadIdentity(const Driver& d);

// Everything, in the order a status line shows it; only the identity while the player does not run,
// and only that when it stopped running during the reads.
Status ReadStatus(Driver& d);

}  // namespace playerhost
