// The command line: what a run is asked to do, parsed and checked before any driver is loaded.
#pragma once

#include <string>

#include "format.h"

namespace playerhost {

enum class Command {
    Status,
    Watch,
    PlayPause,
    Stop,
    Next,
    Prev,
    Eject,
    Volume,
    Repeat,
    Shuffle,
    Start,
    Close,
    List
};

// The driver word that means the first driver, in list's order, whose player runs.
constexpr char kAuto[] = "auto";

struct Invocation {
    bool byOrdinal = false;
    bool follow = false;  // watch: a line only when it differs from the last one printed
    int count = 0;        // watch: 0 runs until interrupted
    int wait = 10;        // start, close: seconds
    std::string driver;   // a path, a bare name, or kAuto (Wtf8)
    Command command = Command::Status;
    std::string path;                                        // start (Wtf8)
    int number = 0;                                          // volume
    enum class OnOff { On, Off, Toggle } state = OnOff::On;  // repeat, shuffle
    Output output;
};

// False when the run ends here (help, version, a usage error), with its exit code in code. The
// arguments in UTF-8 extended to lone surrogates (Wtf8), and so are the driver and the path.
bool ParseCommandLine(int argc, char** argv, Invocation& inv, int& code);

}  // namespace playerhost
