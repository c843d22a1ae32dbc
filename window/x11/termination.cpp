// Only async-signal-safe calls here: the flag, alarm() and _exit().
#include "window/x11/termination.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "window/ending.h"

namespace sf {
namespace {

volatile std::sig_atomic_t termination_requested = 0;

// The grace the frame loop gets to reach its next pump and unwind cleanly.
constexpr unsigned kGraceSeconds = 1;

void OnTerminationSignal(int) {
  if (termination_requested != 0) _exit(kExitQuit);  // asked twice: do not wait
  termination_requested = 1;
  alarm(kGraceSeconds);
}

void OnGraceOver(int) {
  _exit(kExitQuit);
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;  // a read from the X server goes on where it was
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchTerminationSignals() {
  Catch(SIGALRM, OnGraceOver);
  Catch(SIGTERM, OnTerminationSignal);
  Catch(SIGINT, OnTerminationSignal);
  Catch(SIGHUP, OnTerminationSignal);  // the terminal that started us has gone
}

bool TerminationRequested() {
  return termination_requested != 0;
}

}  // namespace sf
