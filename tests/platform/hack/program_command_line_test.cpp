// The program's command line as a user or a packager meets it: --help and --version print and
// end without opening anything (no display, no sound, no headless run, no settings file), and
// an option the program cannot read ends it with status 2 and a message naming the option.

#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "quellorin_version.h"
#include "reliability/child_process.h"

namespace {

using namespace std::chrono_literals;
using reliability::Child;
using reliability::ChildOptions;
using reliability::ScratchFolder;

struct Outcome {
  int code = Child::kRunning;
  std::string out, err;
  std::set<std::string> left;  // what the run left in its working folder
};

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

// Runs the program without a display (a run that opened anything would fall back to a headless
// run and print its measurements), in a fresh folder that is also its settings folder.
Outcome RunProgram(const std::vector<std::string>& arguments) {
  ScratchFolder scratch;
  const std::string work = scratch.path() + "/work";
  ::mkdir(work.c_str(), 0755);
  ChildOptions options;
  options.folder = work;
  options.out = scratch.path() + "/stdout.txt";
  options.err = scratch.path() + "/stderr.txt";
  options.remove = {"DISPLAY", "WAYLAND_DISPLAY", "QUELLORIN_LOG"};
  options.set = {"XDG_CONFIG_HOME=" + work};
  std::vector<std::string> args = {reliability::ProgramPath()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  Outcome outcome;
  {
    Child child(args, options);
    if (!child.Started()) return outcome;
    // A bound against a run that never ends, not a measure of speed.
    outcome.code = child.WaitFor(120s);
  }
  outcome.out = reliability::ReadText(options.out);
  outcome.err = reliability::ReadText(options.err);
  outcome.left = Entries(work);
  return outcome;
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += a + " ";
  return text;
}

class ProgramCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!reliability::Exists(reliability::ProgramPath()))
      GTEST_SKIP() << "the program is not built";
  }
};

TEST_F(ProgramCommandLine, HelpAndVersionPrintTheirTextAndOpenNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> printed;
  };
  const std::vector<std::string> usage = {"Usage: quellorin",
                                          "/s",
                                          "/t",
                                          "/c",
                                          "/p N",
                                          "/a N",
                                          "-root",
                                          "-window-id ID",
                                          "-window",
                                          "-volume N",
                                          "-gamma N",
                                          "-sound",
                                          "--headless",
                                          "--size WxH",
                                          "--frames N",
                                          "--step MS",
                                          "--seed S",
                                          "--save-every K",
                                          "--out DIR",
                                          "--audio-out FILE",
                                          "--stage-times",
                                          "--verbose",
                                          "--version",
                                          "QUELLORIN_LOG",
                                          "XDG_CONFIG_HOME",
                                          "XSCREENSAVER_WINDOW",
                                          "Exit status"};
  const std::vector<Case> cases = {
      {{"--help"}, usage},
      {{"-help"}, {"Usage: quellorin"}},
      {{"--version"}, {std::string("quellorin ") + QUELLORIN_VERSION, "MIT"}},
      {{"-version"}, {std::string("quellorin ") + QUELLORIN_VERSION}},
      // Whatever comes before: nothing starts, not even the folder a headless run would fill.
      {{"--headless", "--out", "frames", "--frames", "1", "--help"}, {"Usage: quellorin"}},
      {{"/s", "--version"}, {QUELLORIN_VERSION}},
      {{"-root", "-sound", "--help"}, {"Usage: quellorin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    Outcome outcome = RunProgram(c.arguments);
    EXPECT_EQ(outcome.code, 0);
    for (const std::string& text : c.printed)
      EXPECT_NE(outcome.out.find(text), std::string::npos) << "missing: " << text;
    EXPECT_EQ(outcome.out.find("frames="), std::string::npos) << "a headless run started";
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.left.empty()) << "left " << *outcome.left.begin();
  }
}

TEST_F(ProgramCommandLine, AnOptionThatCannotBeReadEndsWithStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string named;  // what the message names
  };
  const std::vector<Case> cases = {
      {{"--size", "20x20abc"}, "--size"},
      {{"--headless", "--size", "20x"}, "--size"},
      {{"--size", "x20"}, "--size"},
      {{"--size", "8x8"}, "--size"},
      {{"--size", "20x20", "--frames", "0"}, "--frames"},
      {{"--headless", "--step", "-1"}, "--step"},
      {{"--seed", "abc"}, "--seed"},
      {{"--out"}, "--out"},
      {{"--no-such-option", "20000"}, "unknown option \"--no-such-option\""},
      {{"--headless", "--frames", "5", "--no-such-option"}, "unknown option"},
      {{"-root", "-colour"}, "unknown option \"-colour\""},
      {{"-volume", "500"}, "-volume"},
      {{"-window-id", "zz"}, "-window-id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    Outcome outcome = RunProgram(c.arguments);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("--help"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(outcome.left.empty()) << "left " << *outcome.left.begin();
  }
}

}  // namespace
