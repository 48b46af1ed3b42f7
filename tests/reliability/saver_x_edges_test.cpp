// The saver at the edges of an X desktop, each under an Xvfb of the test's own: no usable GL
// driver at all, a screen smaller than every display mode, and the pointer report a window gets
// when it maps under a pointer that did not move.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "child_process.h"
#include "platform/ui/x_server.h"

namespace {

using reliability::Child;
using reliability::ChildOptions;
using reliability::ReadText;
using namespace std::chrono_literals;

class SaverXEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!reliability::Exists(reliability::ProgramPath()))
      GTEST_SKIP() << "build/quellorin is not built";
    ASSERT_FALSE(scratch_.path().empty());
  }
  std::string Path(const std::string& name) const { return scratch_.path() + "/" + name; }
  ChildOptions On(const xtest::XServer& server, std::vector<std::string> extra = {}) const {
    ChildOptions options;
    options.set = {"DISPLAY=" + server.display(), "XDG_CONFIG_HOME=" + Path("config"),
                   "ALSOFT_DRIVERS=null"};
    options.set.insert(options.set.end(), extra.begin(), extra.end());
    options.remove = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.folder = scratch_.path();
    options.out = Path("out.txt");
    options.err = Path("err.txt");
    return options;
  }
  // Waits until a top-level window of that name is viewable.
  static bool WaitForWindow(const xtest::XServer& server, const std::string& name,
                            std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (server.Run("xwininfo -name '" + name + "'").find("IsViewable") != std::string::npos)
        return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  reliability::ScratchFolder scratch_;
};

TEST_F(SaverXEdges, WithoutAnyUsableGlTheSaverSaysSoInItsOwnBoxAndExitsWithStatus1) {
  xtest::XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
  Child saver({reliability::ProgramPath(), "/t"},
              On(server, {"GALLIUM_DRIVER=bogus", "MESA_LOADER_DRIVER_OVERRIDE=bogus"}));
  ASSERT_TRUE(saver.Started());
  const bool boxShown = WaitForWindow(server, "Error!", 60s);
  const std::string err = ReadText(Path("err.txt"));
  EXPECT_TRUE(boxShown) << "status " << saver.WaitFor(0ms) << "; stderr: " << err;
  EXPECT_NE(std::string::npos, err.find("Could not initialize Direct3D")) << err;
  EXPECT_EQ(std::string::npos, err.find("X Error of failed request")) << err;
  server.Run("xdotool key Return");  // OK
  EXPECT_EQ(1, saver.WaitFor(20s)) << ReadText(Path("err.txt"));
}

// Run by a screensaver daemon, which ends its hacks by signal and owns the screen, the same
// failure shows no box: the message goes to stderr and the run ends at once.
TEST_F(SaverXEdges, AHackWithoutUsableGlSaysSoOnStderrAndShowsNoBox) {
  xtest::XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
  Child saver({reliability::ProgramPath(), "-root"},
              On(server, {"GALLIUM_DRIVER=bogus", "MESA_LOADER_DRIVER_OVERRIDE=bogus"}));
  ASSERT_TRUE(saver.Started());
  EXPECT_EQ(1, saver.WaitFor(30s))
      << "a box kept the hack waiting; stderr: " << ReadText(Path("err.txt"));
  const std::string err = ReadText(Path("err.txt"));
  EXPECT_NE(std::string::npos, err.find("Could not initialize Direct3D")) << err;
  EXPECT_EQ(std::string::npos, server.Run("xwininfo -root -tree").find("\"Error!\""));
}

TEST_F(SaverXEdges, ARootWindowSmallerThanEveryModeShowsTheSceneScaledDown) {
  xtest::XServer server("160x120x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
  Child saver({reliability::ProgramPath(), "-root"}, On(server));
  ASSERT_TRUE(saver.Started());
  // The loading picture stands still; the scene moves (camera, water, clock), so two pictures
  // of the screen half a second apart differ once it is drawn.
  bool moving = false;
  std::string previous = server.Run("xwd -root -silent");
  for (int i = 0; i < 120 && !moving && saver.Running(); ++i) {
    std::this_thread::sleep_for(500ms);
    const std::string picture = server.Run("xwd -root -silent");
    moving = picture.size() > 160u * 120u * 3u && previous.size() == picture.size() &&
             picture != previous;
    previous = picture;
  }
  EXPECT_TRUE(moving) << "stderr: " << ReadText(Path("err.txt"));
  EXPECT_TRUE(saver.Running()) << "stderr: " << ReadText(Path("err.txt"));
  EXPECT_EQ(std::string::npos, server.Run("xwininfo -root -tree").find("\"Error!\""))
      << "a message box instead of the scene";
  saver.Signal(SIGTERM);
  EXPECT_EQ(0, saver.WaitFor(30s)) << ReadText(Path("err.txt"));
}

TEST_F(SaverXEdges, TheReportOfAStillPointerWhenTheWindowMapsIsNoMove) {
  // Thirty moves of the pointer leave a full-screen run going and the thirty-first ends it; the
  // report the window gets as it maps under the resting pointer is not one of them.
  xtest::XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
  Child saver({reliability::ProgramPath(), "/s"}, On(server));
  ASSERT_TRUE(saver.Started());
  ASSERT_TRUE(WaitForWindow(server, "Quellorin SS", 60s)) << ReadText(Path("err.txt"));
  std::this_thread::sleep_for(1s);  // the window has its map-time report
  std::string moves = "xdotool";
  for (int i = 0; i < 30; ++i)
    moves += " mousemove " + std::to_string(100 + 11 * i) + " 200 sleep 0.02";
  server.Run(moves);
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Child::kRunning, saver.WaitFor(0ms))
      << "thirty moves ended the run; stderr: " << ReadText(Path("err.txt"));
  server.Run("xdotool mousemove 700 500");
  EXPECT_EQ(0, saver.WaitFor(20s))
      << "the thirty-first move must end the run; stderr: " << ReadText(Path("err.txt"));
}

}  // namespace
