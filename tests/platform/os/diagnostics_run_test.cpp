// What a headless run says on standard error at each diagnostics level: nothing by default, what
// it chose at info (or with --verbose), the event log's lines too at debug.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/child_process.h"

namespace {

using namespace std::chrono_literals;
using reliability::Child;
using reliability::ChildOptions;
using reliability::ScratchFolder;

struct Case {
  std::vector<std::string> extraArguments;
  std::string level;                 // QUELLORIN_LOG; empty: not set
  std::vector<std::string> said;     // lines that must be there (their beginnings)
  std::vector<std::string> notSaid;  // text that must not be
};

TEST(DiagnosticsRun, EachLevelSaysWhatItShould) {
  if (!reliability::Exists(reliability::ProgramPath())) GTEST_SKIP() << "the program is not built";
  const std::vector<std::string> chosen = {
      "quellorin: info: quellorin ",    "quellorin: info: mode: headless, 96x64, 2 frames",
      "quellorin: info: settings: ",    "quellorin: info: renderer: ",
      "quellorin: info: device: 96x64", "quellorin: info: audio device: "};
  const std::vector<Case> cases = {
      {{}, "", {}, {"quellorin:"}},
      {{}, "warn", {}, {"quellorin:"}},
      {{}, "info", chosen, {"debug:"}},
      {{"--verbose"}, "", chosen, {"debug:"}},
      {{},
       "DEBUG",
       {"quellorin: debug: event: Enumerate Device List complete",
        "quellorin: debug: event: All Data Was Loaded.", "quellorin: info: renderer: "},
       {}},
      {{},
       "loud",
       {"quellorin: QUELLORIN_LOG=loud is none of debug, info, warn; ignored"},
       {"info:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("QUELLORIN_LOG=" + c.level + (c.extraArguments.empty() ? "" : " --verbose"));
    ScratchFolder scratch;
    ChildOptions options;
    options.folder = scratch.path();
    options.err = scratch.path() + "/stderr.txt";
    options.remove = {"DISPLAY", "WAYLAND_DISPLAY", "QUELLORIN_LOG"};
    options.set = {"XDG_CONFIG_HOME=" + scratch.path()};
    if (!c.level.empty()) options.set.push_back("QUELLORIN_LOG=" + c.level);
    std::vector<std::string> args = {
        reliability::ProgramPath(), "--headless", "--size", "96x64", "--frames", "2", "--audio-out",
        scratch.path() + "/a.wav"};
    args.insert(args.end(), c.extraArguments.begin(), c.extraArguments.end());
    int code = Child::kRunning;
    {
      Child child(args, options);
      ASSERT_TRUE(child.Started());
      code = child.WaitFor(120s);  // a bound against a hung run, not a measure of speed
    }
    EXPECT_EQ(code, 0);
    const std::string err = reliability::ReadText(options.err);
    for (const std::string& line : c.said) {
      bool starts = err.rfind(line, 0) == 0 || err.find("\n" + line) != std::string::npos;
      EXPECT_TRUE(starts) << "no line starting \"" << line << "\" in:\n" << err;
    }
    for (const std::string& text : c.notSaid) EXPECT_EQ(err.find(text), std::string::npos) << err;
  }
}

}  // namespace
