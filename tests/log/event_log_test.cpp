/*
 * Checks the event log by writing real files in a temporary folder and reading their bytes back.
 * Each test opens a log, writes lines and closes it, then compares the file, the open flag and the
 * warning boxes collected by the fake host. Further cases cover a disabled log, an observer that
 * receives lines independently of the file, and paths where no file can be created.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log/event_log.h"
#include "shell/shell_test_support.h"

namespace {

std::string ReadAll(const std::string& path) {
  // Binary mode keeps CR LF pairs as they are. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EventLogTest : public ShellTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/eventlogXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // Write permission comes back first, because one test removes it and the file could not be
    // deleted otherwise. rmdir then needs an empty folder.
    chmod(dir.c_str(), 0700);
    std::remove((dir + "/Saver_Log.txt").c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
};

TEST_F(EventLogTest, WritesExactBytesWithCrLfAndFlushesEachLine) {
  std::string path = dir + "/Saver_Log.txt";
  CEventLog log;
  log.Open(path.c_str());
  EXPECT_TRUE(log.isOpen);
  log.Line("\xD1reate D3D complete");
  // Flushed at once: the file holds the line before the log is closed.
  EXPECT_EQ(ReadAll(path), "Log started\r\n\xD1reate D3D complete\r\n");
  log.Line("");
  log.Close();
  EXPECT_FALSE(log.isOpen);
  // The empty line adds one CR LF, and Close adds another before its closing text, hence three in
  // a row.
  EXPECT_EQ(ReadAll(path), "Log started\r\n\xD1reate D3D complete\r\n\r\n\r\nLog finished\r\n");
  log.Line("after close");
  EXPECT_EQ(ReadAll(path).find("after close"), std::string::npos);
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(EventLogTest, DisabledLogCreatesNothingAndShowsNothing) {
  std::string path = dir + "/Saver_Log.txt";
  CEventLog log;
  log.enabled = false;
  log.Open(path.c_str());
  log.Line("x");
  log.Close();
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_TRUE(host.Boxes().empty());
}

// Global because the observer is a plain function pointer, so the lambda cannot capture.
std::vector<std::string> g_observed;

TEST_F(EventLogTest, TheObserverSeesEveryLineOpenOrNotAndNothingOnceRemoved) {
  g_observed.clear();
  SetEventLogObserver([](const char* line) { g_observed.push_back(line); });
  CEventLog disabled;
  disabled.enabled = false;
  disabled.Line("not written");
  CEventLog open;
  open.Open((dir + "/Saver_Log.txt").c_str());
  open.Line("written");
  open.Close();
  SetEventLogObserver(nullptr);
  open.Line("after");
  // The opening and closing texts bypass the observer; only Line reports to it.
  EXPECT_EQ(g_observed, (std::vector<std::string>{"not written", "written"}));
  EXPECT_EQ(ReadAll(dir + "/Saver_Log.txt").find("not written"), std::string::npos);
}

TEST_F(EventLogTest, UncreatableFileShowsOneWarningAndLaterCallsDoNothing) {
  // A read-only folder; root ignores folder permissions, but nobody creates files in /proc.
  chmod(dir.c_str(), 0500);
  std::string path = geteuid() == 0 ? "/proc/Saver_Log.txt" : dir + "/Saver_Log.txt";
  CEventLog log;
  log.Open(path.c_str());
  log.Line("x");
  log.Close();
  // Only Open warns; Line and Close stay silent on a log that never opened.
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].owner, nullptr);
  EXPECT_EQ(host.Boxes()[0].text, "Warning");
  EXPECT_EQ(host.Boxes()[0].caption, "Cant create log  file");
  EXPECT_EQ(host.Boxes()[0].type, MB_OK);
  EXPECT_FALSE(log.isOpen);
}

TEST_F(EventLogTest, MissingFolderIsAnUncreatableFile) {
  CEventLog log;
  log.Open((dir + "/no/such/Saver_Log.txt").c_str());
  EXPECT_EQ(host.Boxes().size(), 1u);
  EXPECT_FALSE(log.isOpen);
}

}  // namespace
