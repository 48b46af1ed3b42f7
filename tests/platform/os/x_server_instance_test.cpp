// Under a real X server (an Xvfb this test starts on a free display number): the test window of
// /t, and a second instance that finds the first by its window class or by the configuration
// dialog's title and ends at once.

#include <gtest/gtest.h>
// Xlib after GoogleTest: Xlib's macros (None, Bool ...) would break GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/sdl/sdl_os_host.h"
#include "platform/os/win_api.h"
#include "platform/ui/x_server.h"
#include "shell/saver_app.h"
#include "support/solid_bmp.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The process helpers every X server test shares.
using xtest::Capture;
using xtest::Exists;
using xtest::Spawn;
using xtest::Stop;
using xtest::WaitFor;

class XServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Xvfb picks a free display number itself and writes it to the pipe (-displayfd), so test
    // processes running side by side never race for one.
    int fds[2];
    if (pipe(fds) == 0) {
      // Keep both ends clear of descriptor 3, which the child's end is moved to.
      for (int& fd : fds) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
        close(fd);
        fd = moved;
      }
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen", "0",
                            "1280x1024x24", "-nolisten",  "tcp", nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) ==
          0)
        xvfb_ = pid;
      posix_spawn_file_actions_destroy(&actions);
      close(fds[1]);
      char number[16] = {};
      std::size_t got = 0;
      while (xvfb_ > 0 && got < sizeof(number) - 1) {
        ssize_t n = read(fds[0], number + got, 1);
        if (n <= 0 || number[got] == '\n') break;
        ++got;
      }
      close(fds[0]);
      if (got == 0) {
        Stop(xvfb_);
        xvfb_ = -1;
      } else {
        display_ = ":" + std::string(number, got);
      }
    }
    char pattern[] = "/tmp/qxconfigXXXXXX";
    if (mkdtemp(pattern)) config_ = pattern;
  }
  static void TearDownTestSuite() {
    Stop(xvfb_);
    xvfb_ = -1;
    if (!config_.empty()) std::system(("rm -rf '" + config_ + "'").c_str());
  }
  void SetUp() override {
    // Xvfb is one of the listed dependencies: a server that will not start is a failure.
    if (xvfb_ <= 0) FAIL() << "Xvfb could not be started";
    ASSERT_TRUE(Exists(Program())) << Program();
  }

  static std::string Program() { return std::string(QUELLORIN_BUILD_DIR) + "/quellorin"; }
  pid_t StartSaver(const std::string& sw) {
    return Spawn({Program(), sw},
                 {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + config_, "ALSOFT_DRIVERS=null"});
  }
  std::string X(const std::string& tool) {
    return Capture("DISPLAY=" + display_ + " " + tool + " 2>/dev/null");
  }
  // Waits for a top-level window of that name to appear (xwininfo finds it by name).
  std::string WaitForWindowInfo(const std::string& name) {
    for (int i = 0; i < 300; ++i) {
      std::string info = X("xwininfo -name '" + name + "'");
      if (info.find("Width:") != std::string::npos) return info;
      std::this_thread::sleep_for(50ms);
    }
    return std::string();
  }

  static pid_t xvfb_;
  static std::string display_;
  static std::string config_;
};

pid_t XServerTest::xvfb_ = -1;
std::string XServerTest::display_;
std::string XServerTest::config_;

int Field(const std::string& info, const std::string& name) {
  std::size_t at = info.find(name);
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
}

TEST_F(XServerTest, TestModeIsA600By400WindowAndASecondInstanceFindsIt) {
  pid_t first = StartSaver("/t");
  ASSERT_GT(first, 0);
  std::string info = WaitForWindowInfo("Quellorin SS");
  ASSERT_FALSE(info.empty()) << "no window titled \"Quellorin SS\"";
  EXPECT_EQ(Field(info, "Width:"), 600);
  EXPECT_EQ(Field(info, "Height:"), 400);
  std::string id = info.substr(info.find("Window id:") + 11);
  id = id.substr(0, id.find(' '));
  std::string wmClass = X("xprop -id " + id + " WM_CLASS");
  EXPECT_NE(wmClass.find("\"Quellorin SS\""), std::string::npos) << wmClass;

  // Our own lookup, from a separate connection: by class, and by title.
  setenv("DISPLAY", display_.c_str(), 1);
  {
    SdlOsHost host;
    ASSERT_TRUE(host.Start(false, "QuellorinTestProbe"));
    SetOsHost(&host);
    HWND byClass = FindWindowA("Quellorin SS", nullptr);
    EXPECT_NE(byClass, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(byClass), std::stoul(id, nullptr, 16));
    EXPECT_EQ(FindWindowA("No Such Class", nullptr), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Quellorin Configuration"), nullptr);
    SetOsHost(nullptr);
  }

  // A second instance in any mode ends at once, quietly, and makes no window.
  for (const char* sw : {"/t", "/s", "/c"}) {
    pid_t second = StartSaver(sw);
    int code = WaitFor(second, 10s);
    EXPECT_EQ(code, 0) << sw;
    if (code == -1) Stop(second);
  }
  EXPECT_EQ(WaitFor(first, 0ms), -1) << "the first instance must still run";
  // One line per window in the tree; ours reads "Quellorin SS": ("Quellorin SS" "Quellorin SS").
  std::string tree = X("xwininfo -root -tree");
  std::size_t count = 0;
  for (std::size_t at = tree.find("\"Quellorin SS\":"); at != std::string::npos;
       at = tree.find("\"Quellorin SS\":", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << tree;
  // Long after the device exists, the test window is still a 600 x 400 window.
  std::string later = X("xwininfo -id " + id);
  EXPECT_EQ(Field(later, "Width:"), 600);
  EXPECT_EQ(Field(later, "Height:"), 400);
  EXPECT_NE(later.find("IsViewable"), std::string::npos);
  // A termination request arrives as a close: the loop ends and the process exits cleanly.
  kill(first, SIGTERM);
  int code = WaitFor(first, 10s);
  EXPECT_EQ(code, 0) << "the close path must end the process cleanly";
  if (code == -1) Stop(first);
}

TEST_F(XServerTest, SaverModeCoversTheScreenSurvivesAFewMouseMovesAndEndsOnAKey) {
  pid_t saver = StartSaver("/s");
  ASSERT_GT(saver, 0);
  std::string info = WaitForWindowInfo("Quellorin SS");
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(Field(info, "Width:"), 1280);
  EXPECT_EQ(Field(info, "Height:"), 1024);
  EXPECT_EQ(Field(info, "Absolute upper-left X:"), 0);
  EXPECT_EQ(Field(info, "Absolute upper-left Y:"), 0);
  for (int i = 0; i < 10; ++i) X("xdotool mousemove " + std::to_string(100 + 7 * i) + " 200");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(WaitFor(saver, 0ms), -1) << "ten mouse moves must not end the run";
  X("xdotool key a");
  int code = WaitFor(saver, 10s);
  EXPECT_EQ(code, 0);
  if (code == -1) Stop(saver);
  EXPECT_EQ(X("xwininfo -root -tree").find("\"Quellorin SS\":"), std::string::npos);
}

TEST_F(XServerTest, AnOpenConfigurationDialogIsFoundByItsTitleAndStopsEveryMode) {
  Display* display = XOpenDisplay(display_.c_str());
  ASSERT_NE(display, nullptr);
  Window dialog =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 300, 200, 0, 0, 0);
  XStoreName(display, dialog, "Quellorin Configuration");
  XClassHint hint{const_cast<char*>("dialog"), const_cast<char*>("Dialog")};
  XSetClassHint(display, dialog, &hint);
  XMapWindow(display, dialog);
  XSync(display, False);

  setenv("DISPLAY", display_.c_str(), 1);
  {
    SdlOsHost host;
    ASSERT_TRUE(host.Start(false, "QuellorinTestProbe"));
    SetOsHost(&host);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(FindWindowA(nullptr, "Quellorin Configuration")),
              dialog);
    EXPECT_EQ(FindWindowA(nullptr, "Quellorin"), nullptr);
    SetOsHost(nullptr);
  }

  for (const char* sw : {"/t", "/c"}) {
    pid_t saver = StartSaver(sw);
    int code = WaitFor(saver, 10s);
    EXPECT_EQ(code, 0) << sw;
    if (code == -1) Stop(saver);
  }
  EXPECT_EQ(X("xwininfo -root -tree").find("\"Quellorin SS\""), std::string::npos);
  XDestroyWindow(display, dialog);
  XCloseDisplay(display);
}

TEST_F(XServerTest, PreviewPaintsItsBitmapInsideTheHostWindowAndEndsWithIt) {
  Display* display = XOpenDisplay(display_.c_str());
  ASSERT_NE(display, nullptr);
  Window area = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 152, 112, 0, 0, 0);
  XMapWindow(display, area);
  XSync(display, False);

  setenv("DISPLAY", display_.c_str(), 1);
  TraceEnvironment trace;
  SdlOsHost host;
  ASSERT_TRUE(host.Start(false, "Quellorin SS"));
  std::vector<unsigned char> bmp = SolidBmp(155, 115, 250, 20, 10);
  host.AddResource("BITMAP", kPreviewBitmapId, bmp.data(), bmp.size());
  host.SetCommandLine("quellorin /p " + std::to_string(area));
  SetOsHost(&host);
  {
    CSaverApp app;
    app.CreateSaverWindow(nullptr);
    ASSERT_TRUE(app.canRun);
    ASSERT_NE(app.windows.mainWindow, nullptr);

    // Our child sits inside the host's window and covers it.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, area, &root, &parent, &children, &count));
    ASSERT_EQ(count, 1u);
    Window child = children[0];
    XFree(children);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, child, &attributes);
    EXPECT_EQ(attributes.width, 152);
    EXPECT_EQ(attributes.height, 112);

    // Painted during the start-up wait: the bitmap's colour at its top-left corner.
    XSync(display, False);
    XImage* image = XGetImage(display, child, 5, 5, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    EXPECT_EQ((pixel >> 16) & 0xFF, 250u);
    EXPECT_EQ((pixel >> 8) & 0xFF, 20u);
    EXPECT_EQ(pixel & 0xFF, 10u);

    // The host closes its area: the preview's loop ends and Run returns.
    std::thread closer([&] {
      std::this_thread::sleep_for(300ms);
      Display* other = XOpenDisplay(display_.c_str());
      XDestroyWindow(other, area);
      XCloseDisplay(other);
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(app.Run(), 0);
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(trace.Log().Count("CreateDevice"), 0u);
  }
  SetOsHost(nullptr);
  XCloseDisplay(display);
}

}  // namespace
