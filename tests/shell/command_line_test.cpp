/*
 * Runs ParseCommandLine over a table of command lines and checks the run mode it returns and the
 * window handle it writes through its second argument. A row of the table is one parameterised
 * test, named in a failure by its quoted text. A null command line has a test of its own after the
 * table.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>

#include "shell/command_line.h"

namespace {

struct Case {
  const char* text;
  RunMode mode;
  std::intptr_t host;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, GivesModeAndHandle) {
  const Case& c = GetParam();
  // The handle starts at -7, which no row expects, so a row wanting 0 passes when the parser
  // really writes 0 and not when it leaves the handle alone.
  HWND host = reinterpret_cast<HWND>(std::intptr_t{-7});
  RunMode mode = ParseCommandLine(c.text, &host);
  EXPECT_EQ(static_cast<int>(mode), static_cast<int>(c.mode)) << c.text;
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(host), c.host) << c.text;
}

// The first switch decides, so "/t /s" is Test, and an unknown letter such as x gives Saver. A
// dash inside the quoted program path does not count as a switch, but the one in foo-t does. In
// "xyz-12" the minus is skipped like the letters, giving 12. 4294967297 is 2^32 + 1 and wraps to
// 1; 2147483648 is 2^31 and wraps to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTable,
    ::testing::Values(
        Case{"", RunMode::Configure, 0}, Case{"saver.scr", RunMode::Configure, 0},
        Case{"saver.scr ", RunMode::Configure, 0}, Case{"saver.scr /s", RunMode::Saver, 0},
        Case{"saver.scr /S", RunMode::Saver, 0}, Case{"saver.scr -s", RunMode::Saver, 0},
        Case{"saver.scr /x", RunMode::Saver, 0}, Case{"saver.scr /", RunMode::Saver, 0},
        Case{"saver.scr /p 1234", RunMode::Preview, 1234},
        Case{"saver.scr /p:1234", RunMode::Preview, 1234},
        Case{"saver.scr /P1234", RunMode::Preview, 1234}, Case{"saver.scr /p", RunMode::Preview, 0},
        Case{"saver.scr /p none", RunMode::Preview, 0},
        Case{"saver.scr /c:5678", RunMode::Configure, 5678},
        Case{"saver.scr /c", RunMode::Configure, 0},
        Case{"saver.scr /a 1234", RunMode::ChangePassword, 1234},
        Case{"saver.scr /t", RunMode::Test, 0}, Case{"saver.scr /T 99", RunMode::Test, 0},
        Case{"\"C:/Program Files/a-b/saver.scr\" /t", RunMode::Test, 0},
        Case{"\"/usr/lib/x y/saver\" /p 42", RunMode::Preview, 42},
        Case{"\"unterminated /s", RunMode::Configure, 0}, Case{"saver.scr /t /s", RunMode::Test, 0},
        Case{"saver.scr foo-bar", RunMode::Saver, 0}, Case{"saver.scr foo-t", RunMode::Test, 0},
        // Only the first space ends the program name; the switch may follow after more.
        Case{"saver.scr    /c 5", RunMode::Configure, 5},
        // A garbage handle: digits are found past any other characters, and a number too
        // large for 32 bits wraps as a signed 32-bit value would.
        Case{"saver.scr /p xyz-12", RunMode::Preview, 12},
        Case{"saver.scr /p 4294967297", RunMode::Preview, 1},
        Case{"saver.scr /p 2147483648", RunMode::Preview, INT32_MIN}));

TEST(CommandLine, NullTextIsConfigure) {
  HWND host = nullptr;
  EXPECT_EQ(ParseCommandLine(nullptr, &host), RunMode::Configure);
  EXPECT_EQ(host, nullptr);
}

}  // namespace
