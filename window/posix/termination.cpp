// Only async-signal-safe calls in the handlers: the flag, timer_settime(), alarm() and
// _exit().
#include "window/posix/termination.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include "window/ending.h"

namespace sf {
namespace {

volatile std::sig_atomic_t termination_requested = 0;

// Armed by the first signal. Made beforehand because timer_create() may not be called
// from a handler; alarm() is the fallback should the system refuse us a timer, though
// its whole seconds would end the process a little late.
timer_t grace_timer{};
bool have_grace_timer = false;

void OnTerminationSignal(int) {
  if (termination_requested != 0) _exit(kExitQuit);  // asked twice: do not wait
  termination_requested = 1;
  if (have_grace_timer) {
    itimerspec grace{};
    grace.it_value.tv_sec = kTerminationGrace.count() / 1000;
    grace.it_value.tv_nsec = kTerminationGrace.count() % 1000 * 1'000'000;
    timer_settime(grace_timer, 0, &grace, nullptr);
  } else {
    alarm(1);
  }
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

// A signal ignored when the program started stays ignored: that is how a user runs it
// under nohup, or from a shell script that traps INT, and asks it to outlive a hang-up.
void CatchUnlessIgnored(int signal, void (*handler)(int)) {
  struct sigaction was {};
  if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) return;
  Catch(signal, handler);
}

}  // namespace

void CatchTerminationSignals() {
  Catch(SIGALRM, OnGraceOver);
  sigevent expiry{};
  expiry.sigev_notify = SIGEV_SIGNAL;
  expiry.sigev_signo = SIGALRM;
  have_grace_timer = timer_create(CLOCK_MONOTONIC, &expiry, &grace_timer) == 0;
  CatchUnlessIgnored(SIGTERM, OnTerminationSignal);
  CatchUnlessIgnored(SIGINT, OnTerminationSignal);
  CatchUnlessIgnored(SIGHUP, OnTerminationSignal);  // the terminal that started us has gone
}

bool TerminationRequested() {
  return termination_requested != 0;
}

}  // namespace sf
