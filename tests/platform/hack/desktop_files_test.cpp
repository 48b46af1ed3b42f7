// The files a desktop and a package manager read beside the program: the desktop entry, the
// AppStream metainfo and the man page pass their own checkers, and name each other consistently.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs outside checkers over the desktop entry, the metainfo and the man page, then searches the
// same three files for strings that must agree. Check runs a shell command and hands back its exit
// status and text, both for the probe in HaveTool and for the validation itself. ReadText feeds
// the substring checks of the second test. The folder ends in a slash, so file names are appended
// directly.
const std::string kFolder = std::string(QUELLORIN_SOURCE_DIR) + "/resources/xscreensaver/";

struct Checked {
  // Stays -1 when the pipe cannot be opened, so a command that never ran cannot pass for status 0.
  int status = -1;
  std::string output;  // standard output and error together
};

Checked Check(const std::string& command) {
  Checked result;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    std::size_t got;
    // Reads until end of file before pclose, so a command with much output neither blocks on a
    // full pipe nor loses its tail.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
      result.output.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

bool HaveTool(const std::string& name) {
  return Check("command -v " + name + " >/dev/null").status == 0;
}

// A file that cannot be opened gives an empty string, which then fails the searches.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DesktopFiles, PassTheirCheckers) {
  struct Case {
    std::string tool, command;
    bool silent;  // any output at all is a finding
  };
  // A silent checker must print nothing even when it exits with 0; appstreamcli prints a report on
  // success too, so only its status counts.
  const std::vector<Case> cases = {
      {"desktop-file-validate", "desktop-file-validate '" + kFolder + "quellorin.desktop'", true},
      {"appstreamcli",
       "appstreamcli validate --no-net --pedantic '" + kFolder +
           "org.example.quellorin.metainfo.xml'",
       false},
      {"mandoc", "mandoc -T lint -W all '" + kFolder + "quellorin.6'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (!HaveTool(c.tool)) {
      // A missing tool fails the test instead of skipping it, and the remaining checkers still
      // run.
      ADD_FAILURE() << c.tool << " is missing (scripts/install-deps.sh installs it)";
      continue;
    }
    Checked checked = Check(c.command);
    EXPECT_EQ(checked.status, 0) << checked.output;
    if (c.silent) {
      EXPECT_EQ(checked.output, "");
    }
  }
}

TEST(DesktopFiles, NameEachOtherAndTheProgram) {
  const std::string desktop = ReadText(kFolder + "quellorin.desktop");
  const std::string metainfo = ReadText(kFolder + "org.example.quellorin.metainfo.xml");
  const std::string man = ReadText(kFolder + "quellorin.6");
  // The leading newline ties the match to the start of a line, and the trailing one to the whole
  // value.
  EXPECT_NE(desktop.find("\nIcon=quellorin\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nExec=quellorin "), std::string::npos);
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">quellorin.desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(metainfo.find("<project_license>MIT</project_license>"), std::string::npos);
  EXPECT_NE(metainfo.find("<screenshot type=\"default\">"), std::string::npos);
  for (const char* section : {".SH SEE ALSO", ".SH AUTHORS", ".SH COPYRIGHT", ".SH EXIT STATUS",
                              ".SH ENVIRONMENT", ".SH FILES"})
    EXPECT_NE(man.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  for (const char* text : {"XDG_CONFIG_HOME", "XSCREENSAVER_WINDOW", ".BR xscreensaver (1)",
                           ".BR xscreensaver\\-settings (1)"})
    EXPECT_NE(man.find(text), std::string::npos) << text;
}

}  // namespace
