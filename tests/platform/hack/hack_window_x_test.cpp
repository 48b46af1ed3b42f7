// Under an Xvfb of the test's own: a plain X window made here, the program drawing the live
// scene into it (-window-id, and -root with XSCREENSAVER_WINDOW), the window's pixels read back,
// its size followed, and SIGTERM ending the run cleanly with the settings file untouched.

#include <gtest/gtest.h>
// Xlib after GoogleTest: Xlib's macros (None, Bool ...) would break GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/x_server.h"

namespace {

using namespace std::chrono_literals;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  bool Valid() const { return width > 0 && !pixels.empty(); }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture Grab(Display* display, Window window, int x, int y, int width, int height) {
  Picture picture;
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      picture.pixels[static_cast<std::size_t>(j) * width + i] =
          static_cast<std::uint32_t>(XGetPixel(image, i, j)) & 0xFFFFFFu;
  XDestroyImage(image);
  return picture;
}

// A picture of a scene, not of an empty window: many colours, and few pixels left in the
// window's own background colour.
bool LooksLikeAScene(const Picture& picture, std::uint32_t background) {
  if (!picture.Valid()) return false;
  std::set<std::uint32_t> colours;
  std::size_t backgroundPixels = 0;
  for (std::uint32_t p : picture.pixels) {
    colours.insert(p);
    if (p == background) ++backgroundPixels;
  }
  return colours.size() > 200 && backgroundPixels * 10 < picture.pixels.size();
}

std::size_t DifferingPixels(const Picture& a, const Picture& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i]) ++count;
  return count;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr std::uint32_t kBackground = 0xFF00FF;  // a colour no scene frame is full of

class HackWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(QUELLORIN_BUILD_DIR) + "/quellorin";
    if (!xtest::Exists(program_)) GTEST_SKIP() << "the program is not built";
    const std::string& name = xtest::XServer::Get().display();
    if (name.empty()) GTEST_SKIP() << "Xvfb could not be started";
    display_ = XOpenDisplay(name.c_str());
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 320, 240, 0, 0,
                                  kBackground);
    XMapWindow(display_, window_);
    XSync(display_, False);

    char pattern[] = "/tmp/quellorin-hack-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configHome_ = pattern;
    ::mkdir((configHome_ + "/orvandel").c_str(), 0700);
    settingsPath_ = configHome_ + "/orvandel/quellorin.ini";
    std::ofstream(settingsPath_) << "[Quellorin]\nShowTime=1\nGmCntrl=120\nMusicVolume=40\n";
    settingsBefore_ = ReadFile(settingsPath_);
  }

  void TearDown() override {
    xtest::Stop(pid_);
    if (display_) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
    if (!configHome_.empty()) xtest::Capture("rm -rf '" + configHome_ + "'");
  }

  void Start(const std::vector<std::string>& arguments, std::vector<std::string> env = {},
             bool keepErrors = false) {
    std::vector<std::string> args = {program_};
    // Standard error kept in a file: what a daemon's session log would collect.
    if (keepErrors) args = {"sh", "-c", "exec \"$0\" \"$@\" 2>\"" + ErrorsPath() + "\"", program_};
    args.insert(args.end(), arguments.begin(), arguments.end());
    env.push_back("DISPLAY=" + xtest::XServer::Get().display());
    env.push_back("XDG_CONFIG_HOME=" + configHome_);
    bool driverGiven = false;
    for (const std::string& e : env)
      driverGiven = driverGiven || e.rfind("ALSOFT_DRIVERS=", 0) == 0;
    if (!driverGiven) env.push_back("ALSOFT_DRIVERS=null");
    pid_ = xtest::Spawn(args, env);
    ASSERT_GT(pid_, 0);
  }

  // Waits until the window shows a moving scene: two pictures a little apart that both look
  // like a scene and differ (the loading picture stands still).
  bool WaitForLiveScene(int width, int height, Picture* last,
                        std::uint32_t background = kBackground) {
    auto end = std::chrono::steady_clock::now() + 120s;
    Picture previous;
    while (std::chrono::steady_clock::now() < end) {
      if (xtest::WaitFor(pid_, 0ms) != -1) return false;  // the program ended
      Picture now = Grab(display_, window_, 0, 0, width, height);
      if (LooksLikeAScene(now, background) && previous.Valid() &&
          LooksLikeAScene(previous, background) &&
          DifferingPixels(previous, now) > now.pixels.size() / 50) {
        *last = now;
        return true;
      }
      previous = now;
      std::this_thread::sleep_for(700ms);
    }
    return false;
  }

  void ExpectCleanEndOnSigterm() {
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    int code = xtest::WaitFor(pid_, 20s);
    pid_ = -1;
    EXPECT_EQ(code, 0) << "the run did not end cleanly on SIGTERM";
    EXPECT_EQ(ReadFile(settingsPath_), settingsBefore_);
    // The window is the daemon's: it is still there after the run.
    XWindowAttributes attributes{};
    EXPECT_NE(XGetWindowAttributes(display_, window_, &attributes), 0);
  }

  std::string ErrorsPath() const { return configHome_ + "/stderr.txt"; }

  // Runs until the scene is live, ends the run, and returns what it wrote on standard error.
  std::string ErrorsOfALiveRun(const std::vector<std::string>& arguments,
                               std::vector<std::string> env) {
    Start(arguments, env, true);
    Picture scene;
    EXPECT_TRUE(WaitForLiveScene(320, 240, &scene)) << "no live scene in the given window";
    ExpectCleanEndOnSigterm();
    return ReadFile(ErrorsPath());
  }

  std::string program_;
  Display* display_ = nullptr;
  Window window_ = 0;
  pid_t pid_ = -1;
  std::string configHome_;
  std::string settingsPath_;
  std::string settingsBefore_;
};

TEST_F(HackWindowTest, DrawsTheLiveSceneIntoAGivenWindowAndEndsOnSigterm) {
  Start({"-window-id", std::to_string(window_)});
  Picture scene;
  ASSERT_TRUE(WaitForLiveScene(320, 240, &scene)) << "no live scene in the given window";
  ExpectCleanEndOnSigterm();
}

TEST_F(HackWindowTest, RootDrawsIntoTheDaemonsWindowAndFollowsItsSize) {
  char hex[32];
  std::snprintf(hex, sizeof(hex), "0x%lx", static_cast<unsigned long>(window_));
  Start({"--root"}, {std::string("XSCREENSAVER_WINDOW=") + hex});
  Picture scene;
  ASSERT_TRUE(WaitForLiveScene(320, 240, &scene)) << "no live scene in XSCREENSAVER_WINDOW";

  // The daemon makes the window larger: the frame is scaled to the new size, so the new part is
  // drawn too.
  XResizeWindow(display_, window_, 480, 360);
  XSync(display_, False);
  bool followed = false;
  for (int i = 0; i < 40 && !followed; ++i) {
    std::this_thread::sleep_for(300ms);
    Picture corner = Grab(display_, window_, 320, 240, 160, 120);
    followed = LooksLikeAScene(corner, kBackground);
  }
  EXPECT_TRUE(followed) << "the enlarged part of the window stays empty";
  ExpectCleanEndOnSigterm();
}

TEST_F(HackWindowTest, WindowOpensItsOwnWindowWithTheLiveScene) {
  Start({"-window", "-no-music"});
  // Our own window carries the saver's class; the test finds it as a daemon's user would.
  // It is the viewable 600 x 400 one (windows come and go while the program starts).
  unsigned long own = 0;
  for (int i = 0; i < 300 && !own; ++i) {
    std::istringstream found(xtest::XServer::Get().Run("xdotool search --class 'Quellorin SS'"));
    for (unsigned long id = 0; !own && found >> id;) {
      XWindowAttributes attributes{};
      XSync(display_, False);
      auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
      Status ok = XGetWindowAttributes(display_, id, &attributes);
      XSync(display_, False);
      XSetErrorHandler(previous);
      if (ok && attributes.width == 600 && attributes.height == 400 &&
          attributes.map_state == IsViewable)
        own = id;
    }
    if (!own) std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(own, 0ul) << "no viewable 600 x 400 window of our own appeared";
  // Input does not end the run: the daemon (or here the user closing the window) does.
  // Forty moves: more than the 30 a full-screen run with mouse exit would allow.
  std::string input = "xdotool";
  for (int i = 0; i < 40; ++i)
    input += " mousemove --window " + std::to_string(own) + " " +
             std::to_string(20 + (i % 2) * 40) + " " + std::to_string(20 + i * 5);
  xtest::XServer::Get().Run(input + " click 1 key a");
  Window watched = window_;
  window_ = own;
  Picture scene;
  bool live = WaitForLiveScene(600, 400, &scene, 0x000000);
  window_ = watched;
  ASSERT_TRUE(live) << "no live scene in our own window";
  ExpectCleanEndOnSigterm();
}

TEST_F(HackWindowTest, TheRunEndsWhenTheDaemonDestroysItsWindow) {
  Start({"-window-id", std::to_string(window_)});
  Picture scene;
  ASSERT_TRUE(WaitForLiveScene(320, 240, &scene));
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, 0, 0);
  int code = xtest::WaitFor(pid_, 20s);
  pid_ = -1;
  EXPECT_EQ(code, 0) << "the run outlived its window";
  EXPECT_EQ(ReadFile(settingsPath_), settingsBefore_);
}

TEST_F(HackWindowTest, AWindowThatDoesNotExistIsRefused) {
  Start({"-window-id", "0x7ffffff0"});
  int code = xtest::WaitFor(pid_, 20s);
  pid_ = -1;
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ReadFile(settingsPath_), settingsBefore_);
}

TEST_F(HackWindowTest, ADefaultRunOpensNoSoundDeviceAndItsOptionsTurnSoundOn) {
  const std::string window = std::to_string(window_);
  std::string silent = ErrorsOfALiveRun({"-window-id", window, "--verbose"}, {});
  EXPECT_NE(silent.find("mode: screensaver daemon's program"), std::string::npos) << silent;
  EXPECT_EQ(silent.find("audio device"), std::string::npos) << silent;
  std::string heard = ErrorsOfALiveRun({"-window-id", window, "--verbose", "-sound"}, {});
  EXPECT_NE(heard.find("info: audio device: "), std::string::npos) << heard;
}

TEST_F(HackWindowTest, WithoutASoundCardNothingReachesStandardErrorUnlessVerbose) {
  // OpenAL Soft on ALSA with a configuration that has no device: both libraries complain.
  const std::string noCard = configHome_ + "/no-sound-card.conf";
  std::ofstream(noCard) << "";
  const std::vector<std::string> env = {"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + noCard};
  const std::string window = std::to_string(window_);
  std::string verbose = ErrorsOfALiveRun({"-window-id", window, "-sound", "--verbose"}, env);
  EXPECT_TRUE(verbose.find("ALSA lib") != std::string::npos ||
              verbose.find("AL lib") != std::string::npos)
      << "the libraries said nothing, so the quiet run proves nothing:\n"
      << verbose;
  EXPECT_NE(verbose.find("warn: no audio device"), std::string::npos) << verbose;
  EXPECT_EQ(ErrorsOfALiveRun({"-window-id", window, "-sound"}, env), "");
  // Warnings asked for are ours alone.
  std::string warnings =
      ErrorsOfALiveRun({"-window-id", window, "-sound"}, {env[0], env[1], "QUELLORIN_LOG=warn"});
  EXPECT_EQ(warnings, "quellorin: warn: no audio device could be opened; the run is silent\n");
}

}  // namespace
