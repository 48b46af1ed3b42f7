// The program survives the faults of a desktop: no display, no sound device, a settings file that
// is corrupt, read-only or a folder, a config folder it cannot write, a second instance, and
// SIGTERM or SIGINT in the middle of a run. Each runs build/quellorin as a child process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "child_process.h"

namespace {

using namespace reliability;

const std::vector<std::string> kNoDesktop = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

class FaultRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Exists(ProgramPath())) GTEST_SKIP() << "build/quellorin is not built";
    ASSERT_FALSE(scratch_.path().empty());
  }
  std::string Path(const std::string& name) const { return scratch_.path() + "/" + name; }
  // A run on the test's X server in the /t window, with settings under XDG_CONFIG_HOME=config.
  ChildOptions OnDesktop(const std::string& display, bool asNobody = false) const {
    ChildOptions options;
    options.set = {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + Path("config"),
                   "ALSOFT_DRIVERS=null"};
    options.remove = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.folder = scratch_.path();
    options.out = Path("out.txt");
    options.err = Path("err.txt");
    options.asNobody = asNobody;
    return options;
  }
  // Starts /t, checks it is still running after `seconds`, then ends it with SIGTERM and checks
  // it leaves with status 0.
  void RunWindowThenTerminate(ChildOptions options, int seconds, const std::string& what) {
    Child child({ProgramPath(), "/t"}, options);
    ASSERT_TRUE(child.Started()) << what;
    EXPECT_EQ(Child::kRunning, child.WaitFor(std::chrono::seconds(seconds)))
        << what << ": the window run ended by itself; stderr: " << ReadText(options.err);
    child.Signal(SIGTERM);
    EXPECT_EQ(0, child.WaitFor(30s)) << what << "; stderr: " << ReadText(options.err);
  }

  ScratchFolder scratch_;
};

TEST_F(FaultRunTest, NoDisplaySaysSoAndRunsHeadless) {
  ChildOptions options;
  options.remove = kNoDesktop;
  options.set = {"ALSOFT_DRIVERS=null"};
  options.folder = scratch_.path();
  options.out = Path("out.txt");
  options.err = Path("err.txt");
  Child child({ProgramPath(), "/s", "--frames", "12", "--size", "160x90"}, options);
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(0, child.WaitFor(180s)) << ReadText(options.err);
  EXPECT_NE(std::string::npos, ReadText(options.err).find("no display; running headless"));
  EXPECT_NE(std::string::npos, ReadText(options.out).find("frames=12 ")) << ReadText(options.out);
}

TEST_F(FaultRunTest, NoSoundDriverGivesASilentRun) {
  // Headless (the loopback device) and on a desktop (the default device, which has no driver).
  ChildOptions headless;
  headless.set = {"ALSOFT_DRIVERS=no-such-driver"};
  headless.folder = scratch_.path();
  headless.out = Path("out.txt");
  headless.err = Path("err.txt");
  Child child({ProgramPath(), "--headless", "--frames", "12", "--size", "160x90"}, headless);
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(0, child.WaitFor(180s)) << ReadText(headless.err);
  EXPECT_NE(std::string::npos, ReadText(headless.out).find("frames=12 "));

  const std::string display = XDisplay();
  if (display.empty()) GTEST_SKIP() << "no Xvfb for the desktop half";
  ChildOptions desktop = OnDesktop(display);
  desktop.set.back() = "ALSOFT_DRIVERS=no-such-driver";
  RunWindowThenTerminate(desktop, 6, "no sound driver on a desktop");
}

TEST_F(FaultRunTest, BrokenSettingsStoreLeavesTheRunOnDefaultsAndTheFileAlone) {
  const std::string display = XDisplay();
  if (display.empty()) GTEST_SKIP() << "no Xvfb";
  struct Case {
    const char* what;
    const char* text;   // the settings file's text; null: a folder in its place
    mode_t fileMode;    // of the file (or folder)
    mode_t folderMode;  // of config/orvandel
    bool asNobody;      // permissions only bind a user that is not root
  } cases[] = {
      {"corrupt text", "garbage [[[\n\x01\xff\n[Quellorin]\nMusic=loud\n", 0644, 0755, false},
      {"folder in place of the file", nullptr, 0755, 0755, false},
      {"read-only file", "[Quellorin]\nMusic=0\n", 0444, 0755, true},
      {"config folder unwritable", "[Quellorin]\nMusic=0\n", 0644, 0555, true},
  };
  for (const Case& c : cases) {
    const std::string config = Path("config");
    const std::string folder = config + "/orvandel";
    const std::string file = folder + "/quellorin.ini";
    ASSERT_EQ(0, std::system(("rm -rf '" + config + "' && mkdir -p '" + folder + "'").c_str()));
    ::chmod(config.c_str(), 0755);
    if (c.text) {
      std::FILE* out = std::fopen(file.c_str(), "wb");
      ASSERT_NE(nullptr, out);
      std::fputs(c.text, out);
      std::fclose(out);
    } else {
      ASSERT_EQ(0, ::mkdir(file.c_str(), 0755));
    }
    ::chmod(file.c_str(), c.fileMode);
    ::chmod(folder.c_str(), c.folderMode);
    if (c.asNobody) ::chown(scratch_.path().c_str(), 65534, 65534);  // its log and working folder

    RunWindowThenTerminate(OnDesktop(display, c.asNobody), 5, c.what);

    struct stat info {};
    ASSERT_EQ(0, ::stat(file.c_str(), &info)) << c.what;
    if (c.text) {
      EXPECT_TRUE(S_ISREG(info.st_mode)) << c.what;
      EXPECT_EQ(std::string(c.text), ReadText(file)) << c.what << ": the settings file was changed";
    } else {
      EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.what;
    }
    ::chmod(folder.c_str(), 0755);
    ::chown(scratch_.path().c_str(), 0, 0);
  }
}

TEST_F(FaultRunTest, SecondInstanceEndsWhileTheFirstRuns) {
  const std::string display = XDisplay();
  if (display.empty()) GTEST_SKIP() << "no Xvfb";
  ChildOptions first = OnDesktop(display);
  Child running({ProgramPath(), "/t"}, first);
  ASSERT_TRUE(running.Started());
  ASSERT_EQ(Child::kRunning, running.WaitFor(6s)) << ReadText(first.err);
  ChildOptions second = OnDesktop(display);
  second.out = Path("out2.txt");
  second.err = Path("err2.txt");
  Child another({ProgramPath(), "/s"}, second);
  ASSERT_TRUE(another.Started());
  EXPECT_EQ(0, another.WaitFor(30s)) << "the second instance did not end; " << ReadText(second.err);
  EXPECT_TRUE(running.Running()) << "the first instance ended";
  running.Signal(SIGTERM);
  EXPECT_EQ(0, running.WaitFor(30s));
}

TEST_F(FaultRunTest, TerminateAndInterruptEndAHeadlessRunAfterItsCurrentFrame) {
  for (int signal : {SIGTERM, SIGINT}) {
    const std::string frames = Path("frames" + std::to_string(signal));
    ChildOptions options;
    options.set = {"ALSOFT_DRIVERS=null"};
    options.folder = scratch_.path();
    options.out = Path("out.txt");
    options.err = Path("err.txt");
    Child child({ProgramPath(), "--headless", "--frames", "100000", "--size", "160x90",
                 "--save-every", "20", "--out", frames},
                options);
    ASSERT_TRUE(child.Started());
    // Wait until the scene runs (its 20th frame is on disk), then signal.
    for (int i = 0; i < 1800 && !Exists(frames + "/frame_00020.png") && child.Running(); ++i)
      std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(Exists(frames + "/frame_00020.png"))
        << strsignal(signal) << ": " << ReadText(options.err);
    child.Signal(signal);
    EXPECT_EQ(0, child.WaitFor(30s)) << strsignal(signal) << ": " << ReadText(options.err);
    const std::string out = ReadText(options.out);
    long count = 0;
    EXPECT_EQ(1, std::sscanf(out.c_str(), "frames=%ld", &count))
        << strsignal(signal) << ": " << out;
    EXPECT_GE(count, 20) << strsignal(signal);
    EXPECT_LT(count, 100000) << strsignal(signal);
  }
}

}  // namespace
