// A windowed program's text to whoever started it (simplayer, sessionbridge).
#pragma once

#include <windows.h>

#include <string>

namespace sim {

// A windowed program has no console of its own: its text goes to stdout or stderr where they lead
// somewhere (a pipe, a file, a console handed down), else to the console it was started from, if
// there is one. False when there was none of these, so nobody saw it.
bool Say(DWORD stream, const std::string& text);

}  // namespace sim
