// The viewer against what users and other programs do to it: input before the first
// frame, floods of keys, a hung or vanished X server, its window destroyed from
// outside, the pointer over the border, servers with and without Present, signals the
// user ignored, and whatever stands in the settings file's place.
#include <X11/keysym.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/window/viewer_fixture.h"
#include "window/ending.h"

namespace sf {
namespace {

// Whether the process has a socket open: the viewer opens one in its first call into
// Xlib, so from then on its signal handlers are in place.
bool HasSocket(pid_t pid) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    char target[64] = {};
    const std::string link = fds + "/" + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
        std::string(target).rfind("socket:", 0) == 0) {
      found = true;
    }
  }
  closedir(dir);
  return found;
}

TEST_F(ViewerTest, EscapeAfterAFloodOfKeysEndsIt) {
  WaitForLoop();
  // Every tap is still handled, in order, in the pumps; each must cost so little that
  // the Escape behind twenty thousand of them is reached at once.
  x_->TypeBurst(XK_period, 20000);
  Type(XK_Escape);
  const auto status = viewer_->Wait(10s);
  ASSERT_TRUE(status) << "still running 10 s after the Escape";
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0) << viewer_->StandardError();
}

TEST_F(ViewerTest, TerminationSignalsEndItWhileTheServerIsHung) {
  WaitForLoop();
  xvfb_->Signal(SIGSTOP);  // the viewer's requests and replies now go nowhere
  viewer_->Signal(SIGTERM);
  // Ended while the server is still stopped, and as a quit (0), not as a connection
  // given up (1): it waited for nothing from the server. How soon is the machine's.
  const auto status = viewer_->Wait(20s);
  xvfb_->Signal(SIGCONT);
  ASSERT_TRUE(status) << "deaf to SIGTERM while its X server is stopped";
  EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
  EXPECT_EQ(status->code, 0);
}

TEST(ViewerAgainstAHungServer, ATerminationSignalEndsItWhileItConnects) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Xvfb xvfb;
    xvfb.Signal(SIGSTOP);
    Process viewer(SF_VIEWER_PATH, {"DISPLAY=" + xvfb.display_name()});
    const auto deadline = Clock::now() + 20s;
    while (!HasSocket(viewer.pid()) && Clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(HasSocket(viewer.pid())) << "the viewer never reached its X server";
    viewer.Signal(signal);
    // As above: a quit while the server is still stopped.
    const auto status = viewer.Wait(20s);
    xvfb.Signal(SIGCONT);
    ASSERT_TRUE(status) << "waits forever for a stopped X server";
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
    EXPECT_EQ(status->code, 0);
  }
}

TEST_F(ViewerTest, AWindowDestroyedByAnotherProgramEndsItWithOneLine) {
  WaitForLoop();
  x_->DestroyWindow(window_);
  const ExitStatus status = WaitForExit();
  EXPECT_TRUE(status.exited) << "ended by signal " << status.code;
  EXPECT_EQ(status.code, 1);
  EXPECT_EQ(viewer_->StandardError(),
            "straight-four: the window was destroyed by another program\n");
}

TEST_F(ViewerTest, PointerOverTheBorderIsNotThePictures) {
  const int cranked = EnterHandCrank();
  ASSERT_GE(cranked, 0);

  // Up onto the top border, or level onto the side ones, would each turn the crank if
  // they reached the handler; a click there would leave hand-crank mode.
  const std::vector<std::pair<int, int>> border = {
      {100, 1}, {100, 0}, {0, 120}, {1, 120}, {kClientWidth - 1, 120}, {kClientWidth - 2, 120}};
  for (const auto& [x, y] : border)
    x_->MovePointer(window_, x, y);
  x_->Click();
  EXPECT_EQ(WaitStill(), cranked);

  x_->MovePointer(window_, 100, 200);  // still cranking: down is one ahead
  EXPECT_EQ(WaitStill(), (cranked + 1) % kFrames);
}

TEST_F(ViewerTest, PresentsEachNewFrameAtAVerticalBlank) {
  // The window's Present completions are visible to any client: a Pixmap completion
  // is a frame the viewer put up with PresentPixmap, which the server shows whole at a
  // vertical blank; an MSC completion is a pass that showed the same frame again.
  WaitForLoop();
  int new_frames = 0;
  for (int pass = 0; pass < 4; ++pass)
    new_frames += x_->NextPass(10s) == XClient::Pass::kNewFrame;
  EXPECT_EQ(new_frames, 4) << "each pass of a run puts up a new frame";

  Type(XK_asterisk);
  WaitStill();
  int same_frames = 0;
  for (int pass = 0; pass < 4; ++pass)
    same_frames += x_->NextPass(10s) == XClient::Pass::kSameFrame;
  EXPECT_EQ(same_frames, 4) << "a still engine draws nothing, yet still passes once a refresh";
}

struct WithoutPresent {
  const char* name;
  bool server_has_present;
};

void PrintTo(const WithoutPresent& c, std::ostream* os) {
  *os << c.name;
}

class ViewerWithoutPresent : public ::testing::TestWithParam<WithoutPresent> {};

TEST_P(ViewerWithoutPresent, CopiesTheFramesIn) {
  const BrokenExtensionLibraries broken;
  Xvfb xvfb(GetParam().server_has_present ? std::vector<std::string>{}
                                          : std::vector<std::string>{"-extension", "Present"});
  XClient x(xvfb.display_name());
  std::vector<std::string> env = {"DISPLAY=" + xvfb.display_name()};
  if (GetParam().server_has_present) env.push_back(broken.Environment());
  Process viewer(SF_VIEWER_PATH, env);
  const auto window = x.FindWindow(kWindowTitle, 30s);
  ASSERT_TRUE(window) << viewer.StandardError();
  std::vector<int> frames;
  const auto deadline = Clock::now() + 30s;
  while (frames.size() < 6 && Clock::now() < deadline) {
    const int frame =
        Catalog().Identify(x.Grab(*window, kInteriorLeft, kInteriorTop, kFrameWidth, kFrameHeight));
    if (frame >= 0 && (frames.empty() || frames.back() != frame)) frames.push_back(frame);
  }
  ASSERT_EQ(frames.size(), 6u) << "the picture does not run; stderr: " << viewer.StandardError();
  // Forward, by a frame a pass; with no completions to count passes by, a test slowed
  // down by a busy machine may see a frame only after its successor, so a change of
  // more than one is a run too.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GT(StepBetween(frames[i - 1], frames[i]), 0)
        << "change " << i << ": from " << frames[i - 1] << " to " << frames[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerWithoutPresent,
                         ::testing::Values(WithoutPresent{"ServerWithout", false},
                                           WithoutPresent{"LibraryBroken", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A scale the user asked for is not given up: without RENDER the viewer ends, saying
// what is missing in the words of whoever found it missing.
TEST(ViewerWithoutRender, AScaleAskedForEndsItSayingWhy) {
  const BrokenExtensionLibraries broken;
  struct Case {
    const char* name;
    std::vector<std::string> server;  // Xvfb's extra arguments
    std::string environment;
    bool few_files;  // no file descriptor left beside the X connection
    std::string reason;
  };
  const Case cases[] = {
      {"a damaged library",
       {},
       broken.Environment(),
       false,
       "cannot scale pictures: " + broken.directory() + "/libXrender.so.1: file too short"},
      // An installed library that cannot be opened must not be reported as missing.
      {"no file descriptor to open it with",
       {},
       "LD_LIBRARY_PATH",
       true,
       "cannot scale pictures: libXrender.so.1: cannot open shared object file: Too many "
       "open files"},
      {"a server without the extension",
       {"-extension", "RENDER"},
       "LD_LIBRARY_PATH",
       false,
       "the X display cannot scale pictures (no RENDER extension)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers need descriptors of their own (UBSan opens a pipe to see whether
    // memory can be read), and with none left they report faults that are not there.
    if (c.few_files) continue;
#endif
    Xvfb xvfb(c.server);
    const std::vector<std::string> env = {"DISPLAY=" + xvfb.display_name(), c.environment};
    const auto viewer =
        c.few_files ? std::make_unique<Process>(
                          "/bin/sh", env,
                          std::vector<std::string>{"-c", "ulimit -n 4 && exec \"$0\" \"$@\"",
                                                   SF_VIEWER_PATH, "--scale", "2"})
                    : std::make_unique<Process>(SF_VIEWER_PATH, env,
                                                std::vector<std::string>{"--scale", "2"});
    const auto status = viewer->Wait(30s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, kExitFailure);
    EXPECT_EQ(viewer->StandardError(), "straight-four: " + c.reason + "; try --scale 1\n");
  }
}

// Signals the user chose to ignore when starting the viewer (under nohup, or a shell's
// `trap '' INT`) stay ignored: the viewer runs on, and Escape still ends it.
class ViewerWithSignalsIgnored : public ViewerTest {
 protected:
  void SetUp() override {
    StartServer();
    viewer_ = std::make_unique<Process>(
        "/bin/sh", std::vector<std::string>{"DISPLAY=" + xvfb_->display_name()},
        std::vector<std::string>{"-c", "trap '' HUP INT && exec \"$0\"", SF_VIEWER_PATH});
    AdoptViewerWindow();
  }
};

TEST_F(ViewerWithSignalsIgnored, HangUpAndInterruptLeaveItRunning) {
  WaitForLoop();
  viewer_->Signal(SIGHUP);
  viewer_->Signal(SIGINT);
  // Passes the viewer makes after the signals, which reach it before it runs again.
  ExpectRun(+1, 8);
  EXPECT_FALSE(viewer_->Wait(0ms)) << "ended by an ignored signal";
  Type(XK_Escape);
  const ExitStatus status = WaitForExit();
  EXPECT_TRUE(status.exited) << "ended by signal " << status.code;
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(viewer_->StandardError(), "");
}

// Whatever stands in the settings file's place, the viewer starts at once, says in one
// line why the file was not read, or not all of it, and runs with what it could read.
struct InPlaceOfSettings {
  const char* name;
  // Puts something at `file`; false if this system cannot have it (root reads any file).
  bool (*make)(const std::string& file);
  std::string warning;  // after the file's name
  StereoMode mode;      // what the viewer then shows
};

void PrintTo(const InPlaceOfSettings& c, std::ostream* os) {
  *os << c.name;
}

class ViewerWithSettingsFile : public ViewerTest,
                               public ::testing::WithParamInterface<InPlaceOfSettings> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/sf-settings-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    std::filesystem::create_directory(folder_ + "/straight-four");
    if (!GetParam().make(file())) GTEST_SKIP() << "not possible here";
    StartServer();
    StartViewer({}, {"XDG_CONFIG_HOME=" + folder_});
    AdoptViewerWindow();
  }
  void TearDown() override {
    viewer_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::string file() const { return folder_ + "/straight-four/straight-four.conf"; }

  std::string folder_;
};

TEST_P(ViewerWithSettingsFile, StartsAndSaysWhy) {
  // Said before the window opens, so all of it is there by now.
  EXPECT_EQ(viewer_->StandardError(),
            "straight-four: " + file() + ": " + GetParam().warning + "\n");
  catalog_ = &CatalogIn(GetParam().mode);
  WaitForLoop();
  Type(XK_Escape);
  const ExitStatus status = WaitForExit();
  EXPECT_TRUE(status.exited) << "ended by signal " << status.code;
  EXPECT_EQ(status.code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerWithSettingsFile,
    ::testing::Values(
        // Opening it to read would wait for a writer that never comes.
        InPlaceOfSettings{"NamedPipe",
                          [](const std::string& file) { return mkfifo(file.c_str(), 0600) == 0; },
                          "is not a regular file; using the defaults", StereoMode::kCross},
        InPlaceOfSettings{"Folder",
                          [](const std::string& file) { return mkdir(file.c_str(), 0700) == 0; },
                          "is not a regular file; using the defaults", StereoMode::kCross},
        InPlaceOfSettings{
            "LinkToItself",
            [](const std::string& file) { return symlink(file.c_str(), file.c_str()) == 0; },
            "cannot be read (Too many levels of symbolic links); using the defaults",
            StereoMode::kCross},
        InPlaceOfSettings{"NoPermission",
                          [](const std::string& file) {
                            std::ofstream(file) << "stereo = left\n";
                            return chmod(file.c_str(), 0) == 0 && geteuid() != 0;
                          },
                          "cannot be read (Permission denied); using the defaults",
                          StereoMode::kCross},
        // The first 64 KB is read, to its last whole line; the rest not.
        InPlaceOfSettings{"Past64KB",
                          [](const std::string& file) {
                            std::ofstream out(file);
                            out << "stereo = left\n";
                            for (int i = 0; i < 7000; ++i)
                              out << "# a comment\n";
                            out << "stereo = right\n";
                            return static_cast<bool>(out);
                          },
                          "only the first 64 KB is read; the rest is ignored", StereoMode::kLeft}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Input that reaches the window before its first frame is handled in the loading pumps.
// Acting as the window manager, the test holds the new window unmapped, then maps it
// and types and clicks while the server is grabbed: the viewer, waiting for its first
// exposure, cannot get on until all of it is queued.
class ViewerStartUpTest : public ViewerTest {
 protected:
  void SetUp() override {
    StartServer();
    x_->InterceptMaps();
    StartViewer();
    const auto window = x_->NextMapRequest(30s);
    ASSERT_TRUE(window) << "the viewer never asked to map a window; stderr: "
                        << viewer_->StandardError();
    window_ = *window;
  }

  // Maps the window and sends `input` before the viewer can see either.
  template <typename Input>
  void MapWithInput(Input input) {
    x_->GrabServer(true);
    x_->MapWindow(window_);
    x_->Focus(window_);
    input();
    x_->GrabServer(false);
  }
};

TEST_F(ViewerStartUpTest, EscapeBeforeTheFirstFrameEndsIt) {
  MapWithInput([&] { Type(XK_Escape); });
  const ExitStatus status = WaitForExit();
  EXPECT_TRUE(status.exited) << "ended by signal " << status.code;
  EXPECT_EQ(status.code, 0) << viewer_->StandardError();
}

TEST_F(ViewerStartUpTest, ACommandIsOverwrittenAndAClickKeepsHandCrankMode) {
  MapWithInput([&] {
    x_->MovePointer(window_, 100, 100);
    Type(XK_minus);  // overwritten by the start-up: the engine runs forward
    x_->Click();     // hand-crank mode, with the "-" saved
  });
  Adopt(window_);

  ExpectRun(+1, 5);  // the start-up run: the "-" was overwritten

  x_->MovePointer(window_, 100, 140);  // hand-crank mode: the move stops the run
  const int stopped = WaitStill();
  ASSERT_GE(stopped, 0);

  x_->Click();  // leaving the mode puts back the "-" saved during loading
  ExpectRun(-1, 8);
}

}  // namespace
}  // namespace sf
