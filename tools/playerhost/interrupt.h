// Ctrl+C, Ctrl+Break and the console closing. The first asks the run to end after the call it is in,
// so that the context is released and the driver unloaded; a second one, or two seconds without the
// run ending (a call blocked on a player that does not answer: a send waits without a time-out), ends
// the process at once. Either way the exit code is kInterrupted.
#pragma once

#include <windows.h>

namespace playerhost {

// Installs the handler; false (with GetLastError) when its events cannot be made.
bool CatchInterrupts();
// The event that a loop waits on between its calls, signalled once an interrupt was asked for.
HANDLE InterruptEvent();
bool Interrupted();
// The run has released the driver: the handler need not end the process itself.
void RunEnded();

}  // namespace playerhost
