// SIGTERM, SIGINT and SIGHUP end the program as Escape does, at the next event pump.
// Caught from the first instant of main, so a signal during start-up is not lost.
#pragma once

namespace sf {

// Installs the handlers. If the program has not ended a second after the first
// signal (its X server hung, say, with Xlib waiting on it), or a second signal
// arrives, the process ends at once with exit code 0.
void CatchTerminationSignals();

// Whether a termination signal has arrived.
bool TerminationRequested();

}  // namespace sf
