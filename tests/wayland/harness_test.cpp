// The harness itself: a test killed midway (ctest's timeout, a crash, a user's kill)
// leaves no compositor or keyboard of its own running behind it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/wayland/sway_harness.h"

namespace sf::wayland_test {
namespace {

using namespace std::chrono_literals;

// Ended: no such process, or only its zombie (whoever adopted it may not reap it yet).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t after_name = line.rfind(')');
  return after_name == std::string::npos || line.substr(after_name + 2, 1) == "Z";
}

TEST(SwayHarness, NothingOutlivesAKilledTest) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // The "test": starts sway and the keyboard, says their process ids, and waits to be
  // killed.
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    close(report[0]);
    try {
      Sway sway(640, 480);
      sway.KeepKeyboard();
      for (const pid_t pid : sway.Processes()) {
        if (write(report[1], &pid, sizeof pid) != sizeof pid) _exit(1);
      }
      close(report[1]);
      pause();
    } catch (...) {
    }
    _exit(1);
  }
  close(report[1]);
  std::vector<pid_t> helpers;
  for (pid_t pid = 0; read(report[0], &pid, sizeof pid) == sizeof pid;)
    helpers.push_back(pid);
  close(report[0]);
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  ASSERT_EQ(helpers.size(), 2u) << "the test did not start sway and its keyboard";

  for (const pid_t pid : helpers) {
    const auto deadline = Clock::now() + 20s;
    while (!Ended(pid) && Clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(Ended(pid)) << "process " << pid << " outlived the test";
    if (!Ended(pid)) kill(pid, SIGKILL);
  }
}

}  // namespace
}  // namespace sf::wayland_test
