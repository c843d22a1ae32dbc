// Xvfb, Wine processes and an XTEST-driving X client for the Windows program's
// real-window tests and its benchmark.
#include "tests/win32/wine_harness.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sf::wine {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

// Runs `argv` as a child, in `directory` if given; the child's stdout and stderr go to
// `output` if given.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& output, const std::string& directory = {}) {
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    setpgid(0, 0);  // its own group: killing it takes Wine's helpers along
    for (const std::string& e : env)
      putenv(const_cast<char*>(e.c_str()));
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    if (!output.empty()) {
      const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::vector<std::string> WineRun(const std::string& prefix) {
  return {SF_WINE_RUN, prefix};
}

void RunToEnd(std::vector<std::string> argv) {
  const pid_t pid = Spawn(argv, {}, "/dev/null");
  waitpid(pid, nullptr, 0);
}

}  // namespace

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) Fail("pipe");
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  }
  display_name_ = ":" + number;
}

Xvfb::~Xvfb() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string DefaultPrefix() {
  return SF_WINE_PREFIX;
}

void StopWine(const std::string& prefix) {
  std::vector<std::string> argv = WineRun(prefix);
  argv.push_back("--stop");
  RunToEnd(argv);
}

void SetScreenDpi(const std::string& prefix, int dpi) {
  StopWine(prefix);
  std::vector<std::string> argv = WineRun(prefix);
  for (const char* word :
       {"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d"})
    argv.push_back(word);
  argv.push_back(std::to_string(dpi));
  argv.push_back("/f");
  RunToEnd(argv);
  StopWine(prefix);  // the registry written back, and no session left on any display
}

void KeepWineUp() {
  std::vector<std::string> argv = WineRun(DefaultPrefix());
  argv.push_back("--persist");
  RunToEnd(argv);  // the server forks into the background
}

WineProgram::WineProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& display, Session session, const std::string& prefix,
                         const Surroundings& surroundings)
    : session_(session), prefix_(prefix) {
  char path[] = "/tmp/sf-wine-output-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) Fail("mkstemp");
  close(fd);
  output_path_ = path;
  if (session_ == Session::kOwn) StopWine(prefix_);  // a fresh session on this display
  std::vector<std::string> argv = WineRun(prefix_);
  argv.push_back(program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  started_ = Clock::now();
  std::vector<std::string> environment = surroundings.environment;
  environment.push_back("DISPLAY=" + display);
  pid_ = Spawn(argv, environment, output_path_, surroundings.directory);
}

WineProgram::~WineProgram() {
  if (!exit_) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (session_ == Session::kOwn) StopWine(prefix_);  // it would outlive the Xvfb it showed on
  unlink(output_path_.c_str());
}

std::optional<Exit> WineProgram::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!exit_) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      exit_ =
          Exit{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
      break;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(5ms);
  }
  return exit_;
}

Exit WineProgram::Kill() {
  if (!exit_) {
    kill(-pid_, SIGKILL);
    Wait(std::chrono::hours(1));
  }
  return *exit_;
}

std::string WineProgram::Output() const {
  std::ifstream file(output_path_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return {255, 255.0};
  Difference d;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int delta = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                 static_cast<int>((b[i] >> shift) & 0xFF));
      sum += static_cast<std::uint64_t>(delta);
      if (delta > d.max) d.max = delta;
    }
  }
  d.mean = static_cast<double>(sum) / (3.0 * static_cast<double>(a.size()));
  return d;
}

Match NearestFrame(const std::vector<DecodedFrame>& frames,
                   const std::vector<std::uint32_t>& pixels) {
  Match best;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const double mean = Compare(frames[i].pixels, pixels).mean;
    if (mean < best.mean) best = {static_cast<int>(i), mean};
  }
  return best;
}

XClient::XClient(const std::string& display_name) {
  display_ = XOpenDisplay(display_name.c_str());
  if (!display_) throw std::runtime_error("cannot open display " + display_name);
  // Wine's windows come and go while we walk the tree or grab them; a request on one
  // that has just gone is no failure of ours, and Xlib's default handler would exit.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XClient::~XClient() {
  XCloseDisplay(display_);
}

std::string XClient::Title(XWindow window) {
  for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display_, name, False);
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      std::string title(reinterpret_cast<char*>(data), count);
      XFree(data);
      if (!title.empty()) return title;
    }
  }
  return {};
}

std::optional<XWindow> XClient::FindWindow(const std::string& title,
                                           std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::function<std::optional<XWindow>(XWindow)> search = [&](XWindow w) -> std::optional<XWindow> {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable &&
        Title(w) == title)
      return w;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<XWindow> found;
    for (unsigned int i = 0; i < count && !found; ++i)
      found = search(children[i]);
    if (children) XFree(children);
    return found;
  };
  for (;;) {
    if (auto found = search(DefaultRootWindow(display_))) return found;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

std::pair<int, int> XClient::Size(XWindow window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  return {attributes.width, attributes.height};
}

std::pair<int, int> XClient::Position(XWindow window) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y};
}

std::vector<std::uint32_t> XClient::Grab(XWindow window, int x, int y, int width, int height) {
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  std::vector<std::uint32_t> pixels;
  if (!image) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  // Xvfb's 24-bit screen keeps 32-bit pixels in our byte order: read straight from the
  // rows, as XGetPixel's call per pixel is too slow for a watcher that must keep up
  // with the frames on a busy machine.
  const bool direct =
      image->bits_per_pixel == 32 &&
      image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst) &&
      image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int row = 0; row < height; ++row) {
    if (direct) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(
          image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line);
      for (int column = 0; column < width; ++column)
        pixels.push_back(line[column] & 0xFFFFFF);
      continue;
    }
    for (int column = 0; column < width; ++column)
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return pixels;
}

void XClient::Focus(XWindow window) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XFlush(display_);
}

void XClient::MovePointer(XWindow window, int x, int y) {
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y,
                        &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
  XFlush(display_);
}

void XClient::Click() {
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XFlush(display_);
}

void XClient::PressButton(bool down) {
  XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
  XFlush(display_);
}

void XClient::DoubleClick() {
  Click();
  std::this_thread::sleep_for(50ms);
  Click();
}

void XClient::TypeKeysym(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
  if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  XFlush(display_);
}

void XClient::SendDeleteWindow(XWindow window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

}  // namespace sf::wine
