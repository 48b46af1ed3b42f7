// The daemon-convention options beside the saver's one-letter switches: what is taken, what
// passes on to the saver's own command line (and keeps its meaning there), and what is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/sdl/hack_options.h"
#include "platform/os/sdl/hack_run.h"
#include "shell/command_line.h"

namespace {

// Feeds argument lists to ParseHackOptions and checks what it sorts them into: setting overrides,
// a drawing target, a frame rate, and the rest that is left for the saver's own command line. The
// parsed options then go on to ParseCommandLine, IsHackRun or RunOverrides, which settle the mode,
// the kind of run and the values it uses. Table rows are parsed into fresh options, so no row
// depends on the one before. A row here pairs arguments with the mode and handle expected after
// that hand-over.
struct SwitchCase {
  std::vector<std::string> arguments;
  RunMode mode;     // what the saver reads from the arguments left over
  intptr_t handle;  // and the handle it reads
};

// The saver's own command line, as the entry point builds it from what is not ours.
RunMode ModeOfRest(const HackOptions& options, intptr_t* handle) {
  // Arguments are joined with single blanks and no quotes, so {"-p", "1234"} becomes "quellorin -p
  // 1234". With nothing left over the text is the program name alone, which is read as Configure.
  std::string text = "quellorin";
  for (const std::string& a : options.rest) text += " " + a;
  // Starts as null so that a mode without a window reads back as handle 0.
  HWND host = nullptr;
  RunMode mode = ParseCommandLine(text.c_str(), &host);
  *handle = reinterpret_cast<intptr_t>(host);
  return mode;
}

TEST(HackOptions, OneLetterSwitchesPassOnAndKeepTheirMeaning) {
  // The unknown "/x" and the dashless "foo-bar" are not refused: they pass on and end as Saver.
  // Unknown long options with a dash are errors instead, as MalformedValuesAreRefused shows.
  const std::vector<SwitchCase> cases = {
      {{"/s"}, RunMode::Saver, 0},
      {{"-s"}, RunMode::Saver, 0},
      {{"--s"}, RunMode::Saver, 0},
      {{"/t"}, RunMode::Test, 0},
      {{"-t"}, RunMode::Test, 0},
      {{"/c"}, RunMode::Configure, 0},
      {{"/c:5678"}, RunMode::Configure, 5678},
      {{"-p", "1234"}, RunMode::Preview, 1234},
      {{"/P1234"}, RunMode::Preview, 1234},
      {{"-p:1234"}, RunMode::Preview, 1234},
      {{"-p1234"}, RunMode::Preview, 1234},
      {{"-c:5678"}, RunMode::Configure, 5678},
      {{"-a:99"}, RunMode::ChangePassword, 99},
      {{"/a", "99"}, RunMode::ChangePassword, 99},
      {{"/x"}, RunMode::Saver, 0},
      {{"foo-bar"}, RunMode::Saver, 0},
      {{}, RunMode::Configure, 0},
      // Options of ours around a switch leave it as it was.
      {{"-no-clock", "/t", "-volume", "40"}, RunMode::Test, 0},
      {{"--gamma=150", "-p", "77"}, RunMode::Preview, 77},
  };
  for (const SwitchCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    HackOptions options;
    std::string error;
    ASSERT_TRUE(ParseHackOptions(c.arguments, &options, &error)) << error;
    // No row expects -1, so a handle that was not written would show.
    intptr_t handle = -1;
    EXPECT_EQ(ModeOfRest(options, &handle), c.mode);
    EXPECT_EQ(handle, c.handle);
  }
}

// The value field is the name of the stored setting, the key in overrides; stored is the number
// expected under it.
struct OverrideCase {
  std::vector<std::string> arguments;
  const char* value;
  DWORD stored;
};

TEST(HackOptions, SettingOptionsBecomeStoredValuesWithOneOrTwoDashes) {
  // Switches store 2 for on and 1 for off, while volume and gamma are stored as given. The numeric
  // rows sit on the accepted ends, 1 and 100 for volume and 10 and 200 for gamma; one step beyond
  // each is refused in the next test.
  const std::vector<OverrideCase> cases = {
      {{"-fps"}, "ShowFPS", 2},
      {{"--no-fps"}, "ShowFPS", 1},
      {{"-clock"}, "ShowTime", 2},
      {{"--no-clock"}, "ShowTime", 1},
      {{"-24h"}, "DigClock_24H", 2},
      {{"-12h"}, "DigClock_24H", 1},
      {{"-music"}, "Music", 2},
      {{"-no-music"}, "Music", 1},
      {{"--sfx"}, "SFX", 2},
      {{"-no-sfx"}, "SFX", 1},
      {{"-more-grass"}, "UseMoreGrass", 2},
      {{"-less-grass"}, "UseMoreGrass", 1},
      {{"-volume", "1"}, "MusicVolume", 1},
      {{"--volume=100"}, "MusicVolume", 100},
      {{"-gamma", "10"}, "GmCntrl", 10},
      {{"--gamma", "200"}, "GmCntrl", 200},
      // The last of two contradicting options wins.
      {{"-clock", "-no-clock"}, "ShowTime", 1},
  };
  for (const OverrideCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    HackOptions options;
    std::string error;
    ASSERT_TRUE(ParseHackOptions(c.arguments, &options, &error)) << error;
    // Has to stop the test when the key is absent, because at() on the next line would throw.
    ASSERT_EQ(options.overrides.count(c.value), 1u);
    EXPECT_EQ(options.overrides.at(c.value), c.stored);
    // A setting option left in rest would reach the saver's own command line as well.
    EXPECT_TRUE(options.rest.empty());
  }
}

TEST(HackOptions, MalformedValuesAreRefused) {
  // Covers a missing value, values just out of range, and text that is only partly a number, such
  // as "0x" or "12abc". 0x100000000 is one more than 32 bits can hold. "--clock=yes" fails because
  // a plain switch takes no value.
  const std::vector<std::vector<std::string>> cases = {
      {"-volume"},
      {"-volume", "0"},
      {"-volume", "101"},
      {"-volume", "ten"},
      {"-gamma", "9"},
      {"-gamma", "201"},
      {"--gamma="},
      {"-window-id"},
      {"-window-id", "0"},
      {"-window-id", "x"},
      {"-window-id", "0x"},
      {"-window-id", "-5"},
      {"-window-id", "0x100000000"},
      {"-window-id", "12abc"},
      // Long options that are none of ours, also with a value or beside a switch.
      {"--no-such-option"},
      {"-no-such-option", "5"},
      {"--no-such-option=5"},
      {"/s", "--no-such-option"},
      {"-colour"},
      {"--fpsx"},
      {"-p12ab"},
      {"--clock=yes"},
  };
  for (const auto& arguments : cases) {
    std::string joined;
    for (const std::string& a : arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    HackOptions options;
    std::string error;
    EXPECT_FALSE(ParseHackOptions(arguments, &options, &error));
    // A refusal must also come with a message.
    EXPECT_FALSE(error.empty());
  }
}

TEST(HackOptions, DrawingTargets) {
  // One options object goes through all four calls, so a later parse has to replace the target or
  // window id left by an earlier one. Ids are read as hexadecimal with 0x and as decimal without.
  HackOptions options;
  std::string error;
  ASSERT_TRUE(ParseHackOptions({"-window-id", "0x1a00003"}, &options, &error));
  EXPECT_EQ(options.target, HackTarget::GivenWindow);
  EXPECT_EQ(options.windowId, 0x1a00003ul);
  ASSERT_TRUE(ParseHackOptions({"--window-id=4194307"}, &options, &error));
  EXPECT_EQ(options.windowId, 4194307ul);
  ASSERT_TRUE(ParseHackOptions({"-root"}, &options, &error));
  EXPECT_EQ(options.target, HackTarget::Root);
  ASSERT_TRUE(ParseHackOptions({"--window"}, &options, &error));
  EXPECT_EQ(options.target, HackTarget::OwnWindow);
}

TEST(HackOptions, WhichRunsFollowTheDaemonsConventions) {
  struct Case {
    std::vector<std::string> arguments;
    bool hack;
  };
  // A drawing option makes it a daemon's run whatever else is given. A setting does so only when
  // no switch is left over: "-fps" alone counts, "-fps /s" does not. No arguments at all is not
  // such a run.
  const std::vector<Case> cases = {
      {{"-root"}, true},
      {{"-window-id", "42"}, true},
      {{"-window"}, true},
      {{"-fps"}, true},  // a setting alone: our own window
      {{"-no-clock", "-gamma", "50"}, true},
      {{"-fps", "/s"}, false},  // the saver's own switch decides
      {{"/s"}, false},
      {{}, false},
      {{"-root", "/c"}, true},  // a drawing option always runs the scene
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
    HackOptions options;
    std::string error;
    ASSERT_TRUE(ParseHackOptions(c.arguments, &options, &error));
    EXPECT_EQ(IsHackRun(options), c.hack);
  }
}

TEST(HackOptions, RootTargetPrefersTheDaemonsWindow) {
  // The first argument is the window id as text, the second the window to fall back on. 0x2c00007
  // and 46137351 are the same id in two notations, and trailing white space is accepted. Null,
  // empty or unreadable text gives the fallback, 0x50d.
  EXPECT_EQ(RootTargetWindow("0x2c00007", 0x50d), 0x2c00007ul);
  EXPECT_EQ(RootTargetWindow("46137351", 0x50d), 46137351ul);
  EXPECT_EQ(RootTargetWindow("0x2c00007 \n", 0x50d), 0x2c00007ul);
  EXPECT_EQ(RootTargetWindow(nullptr, 0x50d), 0x50dul);
  EXPECT_EQ(RootTargetWindow("", 0x50d), 0x50dul);
  EXPECT_EQ(RootTargetWindow("garbage", 0x50d), 0x50dul);
}

TEST(HackOptions, ADaemonRunIsSilentUnlessItsOptionsAskForSound) {
  struct Case {
    std::vector<std::string> arguments;
    bool hackRun;
    DWORD music, sfx;  // 0: not overridden, the stored value applies
  };
  // In a daemon's run, a sound value the options leave open becomes 1, off. "-sound" sets both to
  // 2, and a later "-no-music" takes only Music back to 1, which gives 1 and 2.
  const std::vector<Case> cases = {
      {{"-root"}, true, 1, 1},
      {{"-root", "-sound"}, true, 2, 2},
      {{"-root", "-music"}, true, 2, 1},
      {{"-root", "--sfx"}, true, 1, 2},
      {{"-root", "-sound", "-no-music"}, true, 1, 2},
      {{"-root", "-no-sound"}, true, 1, 1},
      // The saver's own modes keep the stored sound settings.
      {{"/s"}, false, 0, 0},
      {{"/t", "-sound"}, false, 2, 2},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    HackOptions options;
    std::string error;
    ASSERT_TRUE(ParseHackOptions(c.arguments, &options, &error)) << error;
    // The kind of run comes from the table, not from IsHackRun, so this checks RunOverrides by
    // itself.
    RegistryValues values = RunOverrides(options, c.hackRun);
    // 0 can stand for an absent key because the switches store only 1 or 2.
    EXPECT_EQ(values.count("Music") ? values.at("Music") : 0u, c.music);
    EXPECT_EQ(values.count("SFX") ? values.at("SFX") : 0u, c.sfx);
  }
}

TEST(HackOptions, ADaemonRunKeepsTheMouseFromEndingIt) {
  HackOptions options;
  std::string error;
  ASSERT_TRUE(ParseHackOptions({"-root", "-no-music"}, &options, &error));
  // The same parsed options are used for both kinds of run, so the ExitOnMouseMove entry can only
  // come from the flag. The explicit "-no-music" holds in both.
  RegistryValues hack = RunOverrides(options, true);
  EXPECT_EQ(hack.at("ExitOnMouseMove"), 1u);
  EXPECT_EQ(hack.at("Music"), 1u);
  RegistryValues plain = RunOverrides(options, false);
  EXPECT_EQ(plain.count("ExitOnMouseMove"), 0u);
  EXPECT_EQ(plain.at("Music"), 1u);
}

}  // namespace

namespace {

TEST(HackOptions, DelayAndFpsLimitSetTheFrameRateTarget) {
  struct Case {
    std::vector<std::string> arguments;
    bool set;
    double fps;
  };
  // Both options set the same rate in frames per second. A delay is converted as 1e6 / delay, so
  // 20000 gives 50 and 10000 gives 100; a delay of 0 cannot be divided and gives rate 0 directly.
  const Case cases[] = {
      {{"-root"}, false, 0.0},                     // unset: the automatic target
      {{"-root", "-delay", "20000"}, true, 50.0},  // microseconds between frames
      {{"-root", "--delay=33333"}, true, 1e6 / 33333.0},
      {{"-root", "-delay", "0"}, true, 0.0},  // 0: unlimited
      {{"-root", "-fps-limit", "24"}, true, 24.0},
      {{"-root", "-fps-limit", "0"}, true, 0.0},
      {{"-root", "-fps-limit", "24", "-delay", "10000"}, true, 100.0},  // the last one given
      {{"/s", "-fps-limit", "15"}, true, 15.0},  // the saver's own modes take it too
  };
  for (const Case& c : cases) {
    HackOptions options;
    std::string error;
    ASSERT_TRUE(ParseHackOptions(c.arguments, &options, &error)) << error;
    EXPECT_EQ(options.frameRateSet, c.set) << c.arguments.back();
    EXPECT_DOUBLE_EQ(options.frameRateFps, c.fps) << c.arguments.back();
    // Looks for the delay option by name instead of asking for an empty rest, since the "/s" row
    // rightly leaves its switch there.
    for (const std::string& a : options.rest) EXPECT_EQ(a.find("delay"), std::string::npos);
  }
  // A rate alone is a daemon's run, as the setting options are.
  HackOptions alone;
  std::string error;
  ASSERT_TRUE(ParseHackOptions({"-fps-limit", "30"}, &alone, &error));
  EXPECT_TRUE(IsHackRun(alone));
  // Refused are a missing or empty value, a negative one, a word, and a limit of 1001.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"-delay"},
                                             {"-delay", "-1"},
                                             {"-delay", "fast"},
                                             {"-fps-limit", "1001"},
                                             {"--fps-limit="}}) {
    HackOptions options;
    EXPECT_FALSE(ParseHackOptions(bad, &options, &error)) << bad[0];
    // The message has to name the option. The dashes are skipped and five characters compared, so
    // "-delay" looks for "delay" and "--fps-limit=" for "fps-l", however the message writes dashes
    // or the equals sign.
    EXPECT_NE(error.find(bad[0].substr(bad[0].find_first_not_of('-'), 5)), std::string::npos);
  }
}

}  // namespace
