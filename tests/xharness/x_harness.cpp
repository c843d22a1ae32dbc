// Xvfb, child processes, an XTEST-driving X client and the frames' catalogue for every
// test and benchmark that drives a real window from Linux.
#include "tests/xharness/x_harness.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xpresent.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <thread>

// The process's environment, which ChildEnvironment copies as the base of each child's.
extern char** environ;

namespace sf::xharness {
namespace {

using namespace std::chrono_literals;

// Appends strerror(errno) whenever errno is nonzero, so a failure that is not a system call's sets
// errno to 0 before calling this, keeping stale text out of the message.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

// Each change "NAME=value" replaces every NAME entry, and one without '=' only removes NAME:
// {"DISPLAY=:5", "HOME"} sets DISPLAY to :5 and drops HOME. Matching on NAME plus '=' keeps
// DISPLAY from removing an entry such as DISPLAYX.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    env.emplace_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(
        env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// Only the 24 colour bits go in, as Identify compares only those; pixels differing in the top byte
// hash alike.
std::uint64_t Hash(const std::vector<std::uint32_t>& pixels) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the 24 colour bits
  for (std::uint32_t p : pixels) {
    hash = (hash ^ (p & 0xFFFFFF)) * 1099511628211ull;
  }
  return hash;
}

// Reads up to 1024 32-bit units; an absent property, another type or a format other than 8 all
// give an empty string, as does an empty value.
std::string StringProperty(Display* display, XWindow window, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (actual == type && format == 8) value.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return value;
}

// A client message of the window manager protocols: `type` about `window`, with up to
// five values, sent to `to` for the clients that selected `mask` there.
void SendClientMessage(Display* display, XWindow to, long mask, XWindow window, Atom type,
                       std::initializer_list<long> values = {}) {
  // Zeroed, so every data slot the values do not fill stays 0.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  std::copy(values.begin(), values.end(), event.xclient.data.l);
  XSendEvent(display, to, False, mask, &event);
}

// Tests poke at windows that may vanish under them; a BadWindow then is an answer,
// not a reason to end the test program.
int IgnoreXErrors(Display*, XErrorEvent*) {
  // Returning lets Xlib carry on, and the failed call returns its failure status, which
  // WindowExists and FindWindow rely on.
  return 0;
}

}  // namespace

// ---- Xvfb ----

Xvfb::Xvfb(const std::vector<std::string>& extra_arguments) {
  // The pipe's write end goes to Xvfb through -displayfd, and the parent reads the display number
  // from its read end.
  int fds[2];
  if (pipe(fds) != 0) Fail("pipe");
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    close(fds[0]);
    // All three standard descriptors go to /dev/null so Xvfb's output does not mix with the
    // test's.
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> arguments = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                          "2048x1536x24", "-nolisten",  "tcp", "-noreset"};
    // The caller's arguments come after the defaults.
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp("Xvfb", argv.data());
    // Reached only if exec failed; _exit leaves the forked copy of the parent's state alone
    // instead of running its exit handlers.
    _exit(127);
  }
  // With the parent's copy of the write end closed, read returns 0 once Xvfb closes or exits,
  // which ends the loop below.
  close(fds[1]);
  // Xvfb writes its display number once it accepts connections. On a busy machine its
  // start-up (keymap compilation, fonts) alone can take many seconds, so the bound only
  // catches an Xvfb that never comes.
  std::string number;
  const auto deadline = Clock::now() + 60s;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // A 100 ms wait per poll checks the deadline at least ten times a second.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    Kill();
    errno = 0;
    Fail("Xvfb did not start (is the xvfb package installed?)");
  }
  // "5\n" gives ":5".
  display_name_ = ":" + number.substr(0, number.find('\n'));
}

// After Kill, pid_ is -1 and nothing is signalled again.
Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void Xvfb::Kill() {
  // SIGKILL and reaping at once, so the constructor's failure leaves no child behind.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void Xvfb::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

// ---- Process ----

Process::Process(const std::string& path, const std::vector<std::string>& env,
                 const std::vector<std::string>& args, const ProcessOptions& options)
    : own_group_(options.own_group) {
  // Both files are kept until the destructor, so output can be read after the child exits.
  char stderr_template[] = "/tmp/sf-child-stderr-XXXXXX";
  const int err = mkstemp(stderr_template);
  if (err < 0) Fail("mkstemp");
  stderr_path_ = stderr_template;
  char stdout_template[] = "/tmp/sf-child-stdout-XXXXXX";
  const int out = mkstemp(stdout_template);
  if (out < 0) Fail("mkstemp");
  stdout_path_ = stdout_template;

  // argv[0] is the path itself, followed by the caller's arguments.
  std::vector<std::string> arguments = {path};
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& a : arguments)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  // Built before the fork, so the child only has to exec.
  const std::vector<std::string> environment = ChildEnvironment(env);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& e : environment)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  started_ = Clock::now();
  // Taken before the fork so the child can tell whether its parent already ended before the death
  // signal was set.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    if (own_group_) setpgid(0, 0);
    if (options.parent_death_signal != 0) {
      // The child gets this signal when the parent ends.
      prctl(PR_SET_PDEATHSIG, options.parent_death_signal);
      if (getppid() != parent) _exit(126);  // the parent ended before it could be told
    }
    // 126 marks a failure before exec, 127 a failed exec.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    // The temporary files' descriptors are 3 or above, so they are closed again after these
    // copies.
    dup2(err, STDERR_FILENO);
    dup2(out, STDOUT_FILENO);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    // Started as from a shell, with only the three standard descriptors: a test that
    // limits the child's descriptors must find the rest free.
    close_range(3, ~0u, 0);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // In the parent as well, so that a signal sent at once already finds the group.
  if (own_group_) setpgid(pid_, pid_);
  // The parent's copies are no longer needed; the files stay on disk until unlinked.
  close(err);
  close(out);
}

Process::~Process() {
  // A child never waited for is killed and reaped so that it does not outlive the object.
  if (!status_) {
    Signal(SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(stderr_path_.c_str());
  unlink(stdout_path_.c_str());
}

void Process::Signal(int signal) const {
  // A negative pid signals the child's whole process group.
  if (!status_) kill(own_group_ ? -pid_ : pid_, signal);
}

// wait4 with WNOHANG is polled every 5 ms until the deadline; once a status is found it is kept,
// so later calls return it at once. code is the exit code if the child exited, else the signal
// that ended it; ru_maxrss is in kilobytes on Linux.
std::optional<ExitStatus> Process::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      ExitStatus s;
      s.exited = WIFEXITED(status);
      s.code = s.exited ? WEXITSTATUS(status) : WTERMSIG(status);
      s.max_rss_kb = usage.ru_maxrss;
      status_ = s;
      break;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(5ms);
  }
  return status_;
}

std::string Process::StandardError() const {
  // Reads the file as it stands now, so while the child runs this is what it has written so far.
  std::ifstream in(stderr_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Process::StandardOutput() const {
  std::ifstream in(stdout_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- FrameCatalog ----

FrameCatalog::FrameCatalog(std::vector<DecodedFrame> frames) : frames_(std::move(frames)) {
  // Each frame's hash is paired with its index so Identify can scan the hashes and only compare
  // pixels on a match.
  for (int i = 0; i < static_cast<int>(frames_.size()); ++i) {
    hashes_.emplace_back(Hash(frames_[i].pixels), i);
  }
}

// A hash match is confirmed by comparing every pixel's colour bits, so a collision cannot pick the
// wrong frame; with duplicate frames the first in catalogue order wins.
int FrameCatalog::Identify(const std::vector<std::uint32_t>& pixels) const {
  const std::uint64_t hash = Hash(pixels);
  for (const auto& [h, index] : hashes_) {
    if (h != hash) continue;
    const auto& frame = frames_[index].pixels;
    if (frame.size() == pixels.size() && std::equal(frame.begin(), frame.end(), pixels.begin(),
                                                    [](std::uint32_t a, std::uint32_t b) {
                                                      return (a & 0xFFFFFF) == (b & 0xFFFFFF);
                                                    })) {
      return index;
    }
  }
  return kUnknown;
}

// ---- XClient ----

XClient::XClient(const std::string& display_name) {
  display_ = XOpenDisplay(display_name.c_str());
  if (display_ == nullptr) {
    errno = 0;
    Fail("cannot open X display " + display_name);
  }
  int event = 0, error = 0, major = 0, minor = 0;
  // Every faked key, button and pointer motion goes through XTEST, so without it the client is of
  // no use.
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    errno = 0;
    Fail("the X server has no XTEST extension");
  }
  // Xlib keeps one error handler for the whole process, so this applies to every connection in it,
  // not only this one.
  XSetErrorHandler(IgnoreXErrors);
}

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<XWindow> XClient::FindWindow(const std::string& title,
                                           std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds poll) {
  // Depth first from the root, leaving out every window that is not viewable and, with
  // it, all it holds, none of which can be.
  const auto search = [&](const auto& self, XWindow window) -> std::optional<XWindow> {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        attributes.map_state != IsViewable) {
      return std::nullopt;
    }
    // A window is found if either title property matches.
    if (NetWmName(window) == title || WmName(window) == title) return window;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return std::nullopt;
    // Copied before XFree so the recursion reads memory that is still owned.
    const std::vector<::Window> inner(children, children + count);
    if (children != nullptr) XFree(children);
    for (const ::Window child : inner) {
      if (const auto found = self(self, child)) return found;
    }
    return std::nullopt;
  };
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The whole tree is searched again on each poll, as windows may be created, mapped or
    // reparented in between.
    if (const auto found = search(search, DefaultRootWindow(display_))) return found;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(poll);
  }
}

bool XClient::WindowExists(XWindow window) {
  XWindowAttributes attributes;
  // A BadWindow makes this return 0, which IgnoreXErrors turns into an answer.
  return XGetWindowAttributes(display_, window, &attributes) != 0;
}

std::string XClient::NetWmName(XWindow window) {
  return StringProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False));
}

std::string XClient::WmName(XWindow window) {
  return StringProperty(display_, window, XA_WM_NAME, XA_STRING);
}

// _NET_WM_NAME is preferred; WM_NAME is read only when the former is empty or absent.
std::string XClient::Title(XWindow window) {
  const std::string name = NetWmName(window);
  return name.empty() ? WmName(window) : name;
}

std::pair<int, int> XClient::Size(XWindow window) {
  // Zeroed, so a window that is gone gives (0, 0).
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  return {attributes.width, attributes.height};
}

std::pair<int, int> XClient::Position(XWindow window) {
  int x = 0, y = 0;
  ::Window child = 0;
  // Translating the window's own origin to the root gives the client area's place on the screen,
  // whether or not a frame surrounds it.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y};
}

std::vector<long> XClient::Cardinals(XWindow window, const std::string& property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // Up to 64 values; Xlib returns 32-bit property data as an array of long.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, property.c_str(), False), 0, 64,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_CARDINAL && format == 32) {
      const auto* items = reinterpret_cast<const long*>(data);
      values.assign(items, items + count);
    }
    XFree(data);
  }
  return values;
}

XClient::SizeHints XClient::NormalHints(XWindow window) {
  SizeHints result;
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  // Both flags stay false unless the hints could be read.
  if (hints != nullptr && XGetWMNormalHints(display_, window, hints, &supplied)) {
    result.has_min = (hints->flags & PMinSize) != 0;
    result.has_max = (hints->flags & PMaxSize) != 0;
    result.min_width = hints->min_width;
    result.min_height = hints->min_height;
    result.max_width = hints->max_width;
    result.max_height = hints->max_height;
  }
  if (hints != nullptr) XFree(hints);
  return result;
}

std::vector<std::uint32_t> XClient::Grab(XWindow window, int x, int y, int width, int height) {
  std::vector<std::uint32_t> pixels;
  // Recorded before the request is sent so TakePasses can tell completions before this grab from
  // those after it.
  last_grab_request_ = NextRequest(display_);
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // A failed grab, such as one reaching outside the window, gives an empty vector.
  if (image == nullptr) return pixels;
  pixels.resize(static_cast<std::size_t>(width) * height);
  // Xvfb's 24-bit screen keeps 32-bit pixels in our byte order: read straight from the
  // rows, as XGetPixel's call per pixel is too slow for a watcher that must keep up
  // with the frames on a busy machine.
  const bool direct =
      image->bits_per_pixel == 32 &&
      image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst) &&
      image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int row = 0; row < height; ++row) {
    // Rows are packed without padding in the result, whatever the image's bytes_per_line.
    const auto out = pixels.begin() + static_cast<std::ptrdiff_t>(row) * width;
    if (direct) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(
          image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line);
      std::transform(line, line + width, out, [](std::uint32_t p) { return p & 0xFFFFFF; });
      continue;
    }
    for (int column = 0; column < width; ++column)
      out[column] = static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF;
  }
  XDestroyImage(image);
  return pixels;
}

void XClient::Focus(XWindow window) {
  // XSync makes the focus take effect before any key faked next.
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void XClient::SetResources(const std::string& resources) {
  // The whole root RESOURCE_MANAGER property is replaced, not merged.
  XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(display_, False);
}

void XClient::SetRootCardinals(const std::string& property, const std::vector<long>& values) {
  XChangeProperty(display_, DefaultRootWindow(display_),
                  XInternAtom(display_, property.c_str(), False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
  XSync(display_, False);
}

void XClient::Place(XWindow window, int x, int y) {
  // With a window manager running, the move can be redirected to it, which places its frame.
  XMoveWindow(display_, window, x, y);
  XSync(display_, False);
}

bool XClient::Framed(XWindow window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return false;
  if (children != nullptr) XFree(children);
  // A parent other than the root means the window has been reparented, as a window manager does
  // when framing it.
  return parent != root;
}

bool XClient::WindowManagerRuns() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XWindow check = 0;
  // A window manager is taken to run when the root names a check window that still exists.
  if (XGetWindowProperty(display_, DefaultRootWindow(display_),
                         XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) check = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return check != 0 && WindowExists(check);
}

void XClient::SetScreenSize(int width, int height) {
  const ::Window root = DefaultRootWindow(display_);
  XRRScreenResources* resources = XRRGetScreenResources(display_, root);
  if (resources == nullptr || resources->ncrtc < 1 || resources->noutput < 1) {
    if (resources != nullptr) XRRFreeScreenResources(resources);
    errno = 0;
    Fail("the X server has no screen to resize through RandR");
  }
  // Xvfb's one output shows the whole screen: it gets a mode of the new size, and the
  // screen changes after it when it shrinks and before it when it grows, so that the
  // output always fits.
  const std::string name = "sf-" + std::to_string(width) + "x" + std::to_string(height);
  RRMode mode = None;
  for (int i = 0; i < resources->nmode; ++i) {
    if (name == resources->modes[i].name) mode = resources->modes[i].id;
  }
  if (mode == None) {
    XRRModeInfo info{};
    info.width = static_cast<unsigned>(width);
    info.height = static_cast<unsigned>(height);
    info.hTotal = info.width;
    info.vTotal = info.height;
    // With hTotal and vTotal equal to the size, this dot clock gives 60 refreshes a second.
    info.dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 60;
    info.name = const_cast<char*>(name.c_str());
    info.nameLength = static_cast<unsigned>(name.size());
    mode = XRRCreateMode(display_, root, &info);
    XRRAddOutputMode(display_, resources->outputs[0], mode);
  }
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, resources->crtcs[0]);
  // Equal sizes and an unreadable CRTC count as shrinking, so the output is set first.
  const bool shrinks = crtc == nullptr || (static_cast<int>(crtc->width) >= width &&
                                           static_cast<int>(crtc->height) >= height);
  if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
  const auto show = [&] {
    XRRSetCrtcConfig(display_, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                     resources->outputs, 1);
  };
  // At 96 dpi, in millimetres.
  const auto resize = [&] {
    // Pixels at 96 dpi to millimetres: 960 pixels give 254 mm.
    XRRSetScreenSize(display_, root, width, height, width * 254 / 960, height * 254 / 960);
  };
  if (shrinks) {
    show();
    resize();
  } else {
    resize();
    show();
  }
  XRRFreeScreenResources(resources);
  XSync(display_, False);
}

void XClient::AskWindowState(XWindow window, bool add, const std::string& state) {
  // Sent to the root for the window manager; the first value is 1 to add the state, 0 to remove
  // it.
  SendClientMessage(display_, DefaultRootWindow(display_),
                    SubstructureNotifyMask | SubstructureRedirectMask, window,
                    XInternAtom(display_, "_NET_WM_STATE", False),
                    {add ? 1 : 0, static_cast<long>(XInternAtom(display_, state.c_str(), False)), 0,
                     2});  // 2: from a pager, the user's own choice
  XSync(display_, False);
}

void XClient::MovePointer(XWindow window, int x, int y) {
  int root_x = 0, root_y = 0;
  ::Window child = 0;
  // Window coordinates are turned into root ones, as XTEST moves the pointer on the screen.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y,
                        &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
  XSync(display_, False);
}

void XClient::PressButton(bool press) {
  // Always button 1.
  XTestFakeButtonEvent(display_, 1, press ? True : False, CurrentTime);
  XSync(display_, False);
}

void XClient::Click() {
  PressButton(true);
  PressButton(false);
}

void XClient::DoubleClick() {
  Click();
  Click();
}

// A keysym not on its key's first level is typed with Shift_L held around it; one no key produces
// throws.
void XClient::TypeKeysym(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) {
    errno = 0;
    Fail("the keymap has no key for keysym " + std::to_string(keysym));
  }
  const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  XSync(display_, False);
}

// All presses and releases go out with one XSync at the end, so they reach the server together; no
// Shift is added.
void XClient::TypeBurst(unsigned long keysym, int count) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  for (int i = 0; i < count; ++i) {
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
  }
  XSync(display_, False);
}

void XClient::PressKey(unsigned long keysym, bool press) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), press ? True : False,
                    CurrentTime);
  XSync(display_, False);
}

void XClient::SendDeleteWindow(XWindow window) {
  // Sent straight to the window with an empty mask, which delivers it to the client that created
  // the window.
  SendClientMessage(
      display_, window, NoEventMask, window, XInternAtom(display_, "WM_PROTOCOLS", False),
      {static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), CurrentTime});
  XSync(display_, False);
}

void XClient::DestroyWindow(XWindow window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

void XClient::FocusNothing() {
  // Focus set to None; keys faked now go to no window.
  XSetInputFocus(display_, None, RevertToNone, CurrentTime);
  XSync(display_, False);
}

// A throwaway 100x100 window is asked about and then destroyed; the answer is left plus right and
// top plus bottom, so extents of 1, 1, 20, 1 give (2, 21).
std::optional<std::pair<int, int>> XClient::RequestFrameExtents(std::chrono::milliseconds timeout) {
  const ::Window root = DefaultRootWindow(display_);
  const Atom request = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  const ::Window window = XCreateWindow(display_, root, 0, 0, 100, 100, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWEventMask, &attributes);
  std::optional<std::pair<int, int>> frame;
  const auto deadline = Clock::now() + timeout;
  while (!frame && Clock::now() < deadline) {
    // A window manager still starting up has not yet taken the root's messages, and
    // loses this one: asked again after a while.
    SendClientMessage(display_, root, SubstructureNotifyMask | SubstructureRedirectMask, window,
                      request);
    XFlush(display_);
    // Each wait lasts at most 250 ms before the request is sent again.
    const auto retry = std::min(deadline, Clock::now() + 250ms);
    while (!frame && WaitForEvent(retry)) {
      XEvent event;
      XNextEvent(display_, &event);
      // Other events read meanwhile are dropped.
      if (event.type != PropertyNotify || event.xproperty.window != window ||
          event.xproperty.atom != extents) {
        continue;
      }
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                             &count, &after, &data) == Success &&
          data != nullptr) {
        const auto* sides = reinterpret_cast<const long*>(data);
        if (format == 32 && count == 4) {
          frame = std::make_pair(static_cast<int>(sides[0] + sides[1]),
                                 static_cast<int>(sides[2] + sides[3]));
        }
        XFree(data);
      }
    }
  }
  XDestroyWindow(display_, window);
  XSync(display_, False);
  return frame;
}

// True once an event is queued. The extra millisecond makes up for the cast rounding down, so poll
// does not wake just before the deadline with nothing to do.
bool XClient::WaitForEvent(Clock::time_point deadline) {
  while (XPending(display_) == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return false;
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()) + 1);
  }
  return true;
}

void XClient::WatchPasses(XWindow window) {
  int event = 0, error = 0;
  // The opcode is kept so Completion can recognise Present's generic events.
  if (!XPresentQueryExtension(display_, &present_opcode_, &event, &error)) {
    errno = 0;
    Fail("the X server has no Present extension");
  }
  watched_ = window;
  XPresentSelectInput(display_, window, PresentCompleteNotifyMask);
  XSync(display_, False);
}

// The event's cookie data is fetched and freed here, so the caller must not read it afterwards; a
// pixmap completion is a new frame, any other kind the same one.
std::optional<XClient::Pass> XClient::Completion(XEvent& event) {
  if (event.type != GenericEvent || event.xcookie.extension != present_opcode_ ||
      !XGetEventData(display_, &event.xcookie)) {
    return std::nullopt;
  }
  std::optional<Pass> pass;
  const auto* complete = static_cast<const XPresentCompleteNotifyEvent*>(event.xcookie.data);
  if (complete->evtype == PresentCompleteNotify && complete->window == watched_) {
    pass = complete->kind == PresentCompleteKindPixmap ? Pass::kNewFrame : Pass::kSameFrame;
  }
  XFreeEventData(display_, &event.xcookie);
  return pass;
}

void XClient::DropQueuedEvents() {
  // Only a pass that completes from now on counts: completions already on their way
  // describe pictures that may have been replaced since.
  XSync(display_, False);
  // Every event already queued is discarded, not only completions.
  while (XPending(display_) > 0) {
    XEvent stale;
    XNextEvent(display_, &stale);
  }
}

std::optional<XClient::Pass> XClient::NextPass(std::chrono::milliseconds timeout) {
  // Completions queued before this call are dropped, so only a pass after it is returned.
  DropQueuedEvents();
  const auto deadline = Clock::now() + timeout;
  while (WaitForEvent(deadline)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (const auto pass = Completion(event)) return pass;
  }
  return std::nullopt;
}

// Counts every completion until the duration ends, not stopping at the first.
int XClient::CountPasses(std::chrono::milliseconds duration) {
  DropQueuedEvents();
  int passes = 0;
  const auto deadline = Clock::now() + duration;
  while (WaitForEvent(deadline)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (Completion(event)) ++passes;
  }
  return passes;
}

int XClient::TakePasses() {
  // An event's serial is the last request the server had processed when it sent it, so
  // a completion numbered before the grab's request came before the grab; the rest
  // count toward the next one.
  int passes = passes_after_grab_;
  passes_after_grab_ = 0;
  // QueuedAlready reads nothing new from the connection; completions after the grab are kept in
  // passes_after_grab_ for the next call.
  while (XEventsQueued(display_, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (Completion(event))
      ++(event.xcookie.serial < last_grab_request_ ? passes : passes_after_grab_);
  }
  return passes;
}

void XClient::InterceptMaps() {
  // Only one client may select substructure redirection on the root, so this asks to receive map
  // requests in place of a window manager.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
  XSync(display_, False);
}

std::optional<XWindow> XClient::NextMapRequest(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (WaitForEvent(deadline)) {
    XEvent event;
    XNextEvent(display_, &event);
    // Other events are discarded while waiting.
    if (event.type == MapRequest) return event.xmaprequest.window;
  }
  return std::nullopt;
}

void XClient::MapWindow(XWindow window) {
  XMapWindow(display_, window);
  XSync(display_, False);
}

// While grabbed, the server handles only this connection's requests; XSync makes the change take
// effect before returning.
void XClient::GrabServer(bool grab) {
  if (grab) {
    XGrabServer(display_);
  } else {
    XUngrabServer(display_);
  }
  XSync(display_, False);
}

}  // namespace sf::xharness
