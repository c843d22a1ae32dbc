#include "tests/wayland/sway_harness.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace sf::wayland_test {
namespace {

namespace fs = std::filesystem;

// Our own environment with `changes` made ("NAME=value" sets, "NAME" alone removes).
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    env.emplace_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The first entry of `folder` whose name starts with `prefix` and does not end with
// `not_suffix`.
std::optional<std::string> EntryNamed(const std::string& folder, const std::string& prefix,
                                      const std::string& not_suffix) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && !name.ends_with(not_suffix)) return name;
  }
  return std::nullopt;
}

// The text of the value after `"key":` in `json` from `from` on, up to the value's end:
// a string without its quotes, a number, or an object's whole text.
std::optional<std::string> ValueAfter(const std::string& json, const std::string& key,
                                      std::size_t from, std::size_t* end = nullptr) {
  const std::size_t at = json.find("\"" + key + "\"", from);
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = json.find(':', at) + 1;
  while (i < json.size() && std::isspace(static_cast<unsigned char>(json[i])))
    ++i;
  std::size_t stop = i;
  std::string value;
  if (json[i] == '"') {
    // Titles carry no escaped quotes here; a backslash keeps the next character.
    for (stop = i + 1; stop < json.size() && json[stop] != '"'; ++stop) {
      if (json[stop] == '\\') ++stop;
      value += json[stop];
    }
    ++stop;
  } else if (json[i] == '{') {
    stop = json.find('}', i) + 1;
    value = json.substr(i, stop - i);
  } else {
    while (stop < json.size() && json[stop] != ',' && json[stop] != '\n' && json[stop] != '}')
      ++stop;
    value = json.substr(i, stop - i);
  }
  if (end != nullptr) *end = stop;
  return value;
}

int NumberIn(const std::string& object, const std::string& key) {
  const auto value = ValueAfter(object, key, 0);
  return value ? std::atoi(value->c_str()) : 0;
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t stop = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, stop - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = stop + 1;
  }
  return std::nullopt;
}

Sway::Sway(int width, int height) {
  char folder[] = "/tmp/sf-sway-XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make a runtime folder");
  run_ = folder;
  chmod(run_.c_str(), 0700);
  const std::string config = run_ + "/sway.conf";
  // No title bar or border: the window's client area is all of its place in the tree,
  // however sway counts its decorations there.
  std::ofstream(config) << "output HEADLESS-1 resolution " << width << "x" << height
                        << "\nxwayland disable\ndefault_border none\n"
                           "default_floating_border none\n";
  // Keys typed through wtype do not repeat: wtype waits on sway between a key's press and
  // its release, and on a loaded machine that can outlast the repeat delay. Tests of the
  // repeat set their own rate and delay.
  std::ofstream(config, std::ios::app) << "input type:keyboard repeat_rate 0\n";

  const auto sway = FindProgram("sway");
  if (!sway) throw std::runtime_error("sway is not installed");
  // sway refuses to run as root, and runs as root in a user namespace of its own; the
  // clean environment keeps it from the session this test was started in.
  std::vector<std::string> args = {"-i",
                                   "PATH=/usr/bin:/bin",
                                   "XDG_RUNTIME_DIR=" + run_,
                                   "WLR_BACKENDS=headless",
                                   "WLR_LIBINPUT_NO_DEVICES=1",
                                   *sway,
                                   "-c",
                                   config};
  std::string program = "/usr/bin/env";
  if (geteuid() == 0) {
    args.insert(args.begin(), {"-U", program});
    program = FindProgram("unshare").value_or("/usr/bin/unshare");
  }
  // In a group of its own, and ended with the test however the test ends: a test killed
  // midway (ctest's timeout, a crash) leaves no compositor behind. SIGTERM is sway's
  // clean exit, which ends its clients' connections as well.
  sway_ = std::make_unique<xharness::Process>(
      program, std::vector<std::string>{}, args,
      xharness::ProcessOptions{.own_group = true, .parent_death_signal = SIGTERM});

  // Up once both of its sockets answer.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    const auto display = EntryNamed(run_, "wayland-", ".lock");
    const auto ipc = EntryNamed(run_, "sway-ipc.", "~");
    if (display && ipc) {
      socket_ = *display;
      ipc_socket_ = run_ + "/" + *ipc;
      try {
        Message({"-t", "get_version"});
        return;
      } catch (const std::runtime_error&) {
      }
    }
    if (sway_->Wait(std::chrono::milliseconds(20))) {
      throw std::runtime_error("sway ended at start: " + sway_->StandardError());
    }
  }
  throw std::runtime_error("sway did not come up: " + sway_->StandardError());
}

Sway::~Sway() {
  keyboard_.reset();
  if (sway_) {
    sway_->Signal(SIGTERM);  // sway's own clean exit
    sway_->Wait(std::chrono::seconds(5));
  }
  sway_.reset();
  std::error_code error;
  fs::remove_all(run_, error);
}

std::vector<pid_t> Sway::Processes() const {
  std::vector<pid_t> pids;
  if (sway_) pids.push_back(sway_->pid());
  if (keyboard_) pids.push_back(keyboard_->pid());
  return pids;
}

std::vector<std::string> Sway::ClientEnvironment() const {
  return {"XDG_RUNTIME_DIR=" + run_,
          "WAYLAND_DISPLAY=" + socket_,
          "SWAYSOCK=" + ipc_socket_,
          "XDG_CONFIG_HOME=" + run_,
          "DISPLAY",
          "STRAIGHT_FOUR_BACKEND"};
}

std::string Sway::Run(const std::string& program, const std::vector<std::string>& args) const {
  const auto path = FindProgram(program);
  if (!path) throw std::runtime_error(program + " is not installed");
  const std::vector<std::string> env = Environment(ClientEnvironment());
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  // Made before the fork: the child only calls what is safe between fork and exec.
  std::vector<char*> argv{const_cast<char*>(path->c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& entry : env)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // As sway itself: a group of its own, and no life beyond the test's.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execve(path->c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char chunk[65536];
  for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(program + " failed");
  }
  return text;
}

std::string Sway::Message(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"-s", ipc_socket_};
  all.insert(all.end(), args.begin(), args.end());
  return Run("swaymsg", all);
}

std::optional<SwayWindow> Sway::FindPlacedWindow(const std::string& app_id, int width) const {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::optional<SwayWindow> window;
  do {
    window = FindWindow(app_id, std::chrono::seconds(10));
  } while (window && window->width != width && Clock::now() < deadline);
  return window;
}

std::optional<SwayWindow> Sway::FindWindow(const std::string& app_id,
                                           std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  do {
    const std::string tree = Message({"-r", "-t", "get_tree"});
    // A view has no nodes of its own: its keys all lie between the "id" before its
    // app_id and the next "id".
    std::size_t at = 0;
    while ((at = tree.find("\"app_id\"", at)) != std::string::npos) {
      std::size_t end = 0;
      const auto id = ValueAfter(tree, "app_id", at, &end);
      if (id && *id == app_id) {
        const std::size_t start = tree.rfind("\"id\"", at);
        const std::string view = tree.substr(start, tree.find("\"id\"", end) - start);
        SwayWindow window;
        window.name = ValueAfter(view, "name", 0).value_or("");
        window.shell = ValueAfter(view, "shell", 0).value_or("");
        const std::string rect = ValueAfter(view, "rect", 0).value_or("");
        const std::string inner = ValueAfter(view, "window_rect", 0).value_or("");
        window.x = NumberIn(rect, "x") + NumberIn(inner, "x");
        window.y = NumberIn(rect, "y") + NumberIn(inner, "y");
        window.width = NumberIn(inner, "width");
        window.height = NumberIn(inner, "height");
        if (window.width > 0) return window;
      }
      at = end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

Screenshot Sway::Grab(int x, int y, int width, int height) const {
  const std::string ppm = Run("grim", {"-t", "ppm", "-g",
                                       std::to_string(x) + "," + std::to_string(y) + " " +
                                           std::to_string(width) + "x" + std::to_string(height),
                                       "-"});
  // "P6\n<width> <height>\n255\n" and the pixels' bytes.
  Screenshot shot;
  int max = 0, consumed = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &max, &consumed) != 3 ||
      max != 255) {
    throw std::runtime_error("grim gave no picture");
  }
  const std::size_t start = static_cast<std::size_t>(consumed) + 1;
  const std::size_t count = static_cast<std::size_t>(shot.width) * shot.height;
  if (ppm.size() < start + count * 3) throw std::runtime_error("grim's picture is cut short");
  shot.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto* rgb = reinterpret_cast<const unsigned char*>(ppm.data() + start + i * 3);
    shot.pixels[i] = std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
  }
  return shot;
}

void Sway::KeepKeyboard() {
  if (keyboard_) return;
  const auto wtype = FindProgram("wtype");
  if (!wtype) throw std::runtime_error("wtype is not installed");
  // A keyboard that sleeps for ten minutes: it stays on the seat while the test runs.
  keyboard_ = std::make_unique<xharness::Process>(
      *wtype, ClientEnvironment(), std::vector<std::string>{"-s", "600000"},
      xharness::ProcessOptions{.own_group = true, .parent_death_signal = SIGKILL});
}

void Sway::Type(const std::string& text) {
  KeepKeyboard();
  // wtype reads standard input for "-": that key goes by its name.
  if (text == "-") {
    Run("wtype", {"-k", "minus"});
  } else {
    Run("wtype", {text});
  }
}

void Sway::PressKey(const std::string& keysym) {
  KeepKeyboard();
  Run("wtype", {"-k", keysym});
}

}  // namespace sf::wayland_test
