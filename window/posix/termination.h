// SIGTERM, SIGINT and SIGHUP end the program as Escape does, at the next event pump.
// Caught from the first instant of main, so a signal during start-up is not lost; one
// that was ignored when the program started (nohup, `trap '' INT`) stays ignored.
#pragma once

#include <chrono>

namespace sf {

// How long the frame loop has, after the first signal, to reach its next pump and
// unwind cleanly: a pass at the start-up pace takes an eighth of a second. Whatever
// keeps it from getting there (a hung X server, a far slower pace set by a drag), the
// process then ends anyway, well within the second users are promised.
inline constexpr std::chrono::milliseconds kTerminationGrace{500};

// Installs the handlers. If the program has not ended kTerminationGrace after the
// first signal (its X server hung, say, with Xlib waiting on it), or a second signal
// arrives, the process ends at once with exit code 0.
void CatchTerminationSignals();

// Whether a termination signal has arrived.
bool TerminationRequested();

}  // namespace sf
