// A headless run whose pictures or sound cannot be written ends with a message and a non-zero
// status, and leaves no partial file under a final name. `ulimit -f` stands in for a full disk
// (the signal it raises is ignored, so the write itself fails, as it does on a full disk);
// /dev/full is a device that is always full.

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace {

using namespace reliability;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// A whole PNG ends with its IEND chunk.
bool WholePng(const std::string& path) {
  const std::string bytes = ReadText(path);
  static const char kEnd[] = {'I', 'E', 'N', 'D', '\xAE', 'B', '\x60', '\x82'};
  return bytes.size() > 16 && bytes.compare(0, 4, "\x89PNG") == 0 &&
         bytes.compare(bytes.size() - 8, 8, std::string(kEnd, 8)) == 0;
}

class HeadlessWriteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Exists(ProgramPath())) GTEST_SKIP() << "build/quellorin is not built";
    ASSERT_FALSE(scratch_.path().empty());
    ASSERT_EQ(0, ::mkdir(Path("out").c_str(), 0755));
    WriteFile(Path("plain"), "a regular file");
  }
  std::string Path(const std::string& name) const { return scratch_.path() + "/" + name; }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The run through bash, so `limits` (ulimit, trap) apply to it; its status and stderr.
  int Run(const std::string& arguments, const std::string& limits, std::string* err) {
    ChildOptions options;
    options.remove = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.set = {"ALSOFT_DRIVERS=null", "XDG_CONFIG_HOME=" + Path("config")};
    options.folder = scratch_.path();
    options.out = Path("stdout.txt");
    options.err = Path("stderr.txt");
    Child child(
        {"bash", "-c",
         limits + "exec '" + ProgramPath() + "' --headless --frames 8 --size 320x240 " + arguments},
        options);
    EXPECT_TRUE(child.Started());
    const int code = child.WaitFor(120s);
    *err = ReadText(Path("stderr.txt"));
    return code;
  }

  ScratchFolder scratch_;
};

TEST_F(HeadlessWriteFaults, AFailedWriteEndsTheRunWithAMessageAndNoPartialFile) {
  const std::string full = "trap '' XFSZ; ulimit -f 4; ";  // no file may grow past 4 KiB
  struct Case {
    const char* what;
    std::string arguments;
    std::string limits;
    const char* says;
  } cases[] = {
      {"missing folder", "--save-every 1 --out /nonexistent/a/b", "",
       "cannot write to /nonexistent/a/b: No such file or directory"},
      {"folder under a regular file", "--save-every 1 --out " + Path("plain/frames"), "",
       "Not a directory"},
      {"pictures on a full disk", "--save-every 1 --out " + Path("out"), full, "File too large"},
      {"sound to /dev/full", "--audio-out /dev/full", "",
       "cannot write /dev/full: No space left on device"},
      {"sound on a full disk", "--audio-out " + Path("out/mix.wav"), full, "File too large"},
      {"sound into a missing folder", "--audio-out /nonexistent/mix.wav", "",
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(1, Run(c.arguments, c.limits, &err)) << c.what << "; stderr: " << err;
    EXPECT_NE(std::string::npos, err.find(c.says)) << c.what << "; stderr: " << err;
    // One message of ours, none of the picture library's.
    EXPECT_EQ(std::string::npos, err.find("libpng")) << c.what << "; stderr: " << err;
    EXPECT_EQ(err.find("quellorin: cannot write"), err.rfind("quellorin: cannot write"))
        << c.what << "; stderr: " << err;
    // What a run leaves under a final name is whole; nothing else stays beside it.
    for (const std::string& name : FilesIn(Path("out"))) {
      EXPECT_TRUE(name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
          << c.what << ": " << name;
      EXPECT_TRUE(WholePng(Path("out/" + name))) << c.what << ": " << name;
    }
  }
}

TEST_F(HeadlessWriteFaults, TheSameRunsWithoutTheFaultWriteEverything) {
  std::string err;
  ASSERT_EQ(0, Run("--save-every 4 --out " + Path("out") + " --audio-out " + Path("out/mix.wav"),
                   "", &err))
      << err;
  const std::vector<std::string> names = FilesIn(Path("out"));
  for (const char* wanted : {"frame_00004.png", "frame_00008.png", "loading_01.png", "mix.wav"})
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), wanted)) << wanted;
  for (const std::string& name : names)
    if (name != "mix.wav") {
      EXPECT_TRUE(WholePng(Path("out/" + name))) << name;
    }
  EXPECT_EQ(0u, ReadText(Path("out/mix.wav")).compare(0, 4, "RIFF"));
  EXPECT_GT(ReadText(Path("out/mix.wav")).size(), 44u);
}

}  // namespace
