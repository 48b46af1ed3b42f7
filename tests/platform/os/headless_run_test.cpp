// The program's headless run, end to end: the measurement line, the saved frames and their size,
// and the refusal of malformed options.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The exit status and standard output of one run. A code of -1 means the pipe could not be opened
// or the shell did not exit normally.
struct Result {
  int code;
  std::string out;
};

// Goes through the shell: arguments is pasted in unquoted so that it splits at spaces, while
// configHome stands in single quotes and must not contain one. Relative paths in the options
// resolve against /tmp. Standard error is dropped, so r.out in a failure message shows standard
// output alone.
Result RunProgram(const std::string& arguments, const std::string& configHome) {
  std::string command = "cd /tmp && XDG_CONFIG_HOME='" + configHome + "' ALSOFT_DRIVERS=null '" +
                        std::string(QUELLORIN_BUILD_DIR) + "/quellorin' " + arguments +
                        " 2>/dev/null";
  Result result{-1, ""};
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) result.out += buffer;
    // pclose waits for the command to end and returns a wait status, from which the exit code has
    // to be unpacked.
    int status = pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

// Width and height from a PNG's header; false when the file is no PNG.
bool PngSize(const std::string& path, unsigned* width, unsigned* height) {
  std::ifstream in(path, std::ios::binary);
  // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type, 4 bytes each, so
  // the width starts at byte 16 and the height at 20. Both are big-endian: 320 is stored as 00 00
  // 01 40, that is 1 * 256 + 64. A file shorter than these 24 bytes fails the read.
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof(header))) return false;
  if (header[0] != 0x89 || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return false;
  *width = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
  *height = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
  return true;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

TEST(HeadlessRun, RunsTheFramesSavesEveryKthAndTheLastAndReports) {
  char pattern[] = "/tmp/qheadlessXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string out = pattern;
  Result r =
      RunProgram("--headless --frames 5 --step 40 --seed 3 --size 320x240 --save-every 2 --out " +
                     out + " --audio-out " + out + "/mix.wav",
                 out + "/config");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("frames=5 load_ms="), std::string::npos) << r.out;
  for (const char* key : {"frame_ms_p50=", "frame_ms_p99=", "peak_rss_mb="})
    EXPECT_NE(r.out.find(key), std::string::npos) << key;
  // Of five frames, every second one gives 2 and 4, and 5 is kept because it is the last. Frames 1
  // and 3 are checked to be absent further down.
  for (int n : {2, 4, 5}) {
    char name[32];
    // The number is padded to five digits, so 2 becomes /frame_00002.png.
    std::snprintf(name, sizeof(name), "/frame_%05d.png", n);
    unsigned w = 0, h = 0;
    ASSERT_TRUE(PngSize(out + name, &w, &h)) << name;
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 240u);
  }
  unsigned lw = 0, lh = 0;
  EXPECT_TRUE(PngSize(out + "/loading_01.png", &lw, &lh)) << "the loading screen is kept too";
  EXPECT_FALSE(Exists(out + "/frame_00001.png"));
  EXPECT_FALSE(Exists(out + "/frame_00003.png"));
  std::ifstream wav(out + "/mix.wav", std::ios::binary);
  // Zeroed, so a missing or empty sound file fails the comparison below instead of leaving stray
  // bytes to compare.
  char riff[4] = {};
  wav.read(riff, 4);
  EXPECT_EQ(std::string(riff, 4), "RIFF");
  std::system(("rm -rf '" + out + "'").c_str());
}

TEST(HeadlessRun, StageTimesListTheStartUpInOrderUpToTheFirstFrame) {
  char pattern[] = "/tmp/qheadlessXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  Result r = RunProgram("--headless --frames 1 --seed 3 --size 64x48 --stage-times", dir);
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<std::string> stages;
  double previous = 0.0;
  std::size_t at = 0;
  // Walks the output one stage line at a time, each holding stage_ms=, a number, a space and the
  // stage's name. The times may repeat but must not go back.
  while ((at = r.out.find("stage_ms=", at)) != std::string::npos) {
    const std::size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    // The prefix stage_ms= is 9 characters long, and atof stops at the space after the number.
    const double ms = std::atof(line.c_str() + 9);
    EXPECT_GE(ms, previous) << line;
    previous = ms;
    stages.push_back(line.substr(line.find(' ') + 1));
    // Continues behind this line. If the last line had no newline, end is npos and the next find
    // ends the loop.
    at = end;
  }
  // Has to stop the test here, because front() and back() below are undefined on an empty list.
  ASSERT_GE(stages.size(), 3u) << r.out;
  EXPECT_EQ(stages.front().substr(1), "reate D3D complete");  // after the log's first byte, 0xD1
  EXPECT_NE(std::find(stages.begin(), stages.end(), "SkyBox Loaded."), stages.end());
  EXPECT_EQ(stages.back(), "First scene frame started");
  // The last stage line must come before the measurement line. The space after frames=1 keeps a
  // longer number such as 12 from matching.
  EXPECT_LT(r.out.rfind("stage_ms="), r.out.find("frames=1 "));
  std::system(("rm -rf '" + dir + "'").c_str());
}

// Gives an empty string when the file cannot be opened.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HeadlessRun, TheSameSeedGivesTheSamePictures) {
  char pattern[] = "/tmp/qrepeatXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string out = pattern;
  // Both runs get the same options and settings folder and differ only in where they save. With 12
  // frames and every 6th saved, frames 6 and 12 are there to compare.
  for (const char* run : {"/a", "/b"}) {
    Result r = RunProgram(
        "--headless --frames 12 --seed 11 --size 160x120 --save-every 6 --out " + out + run,
        out + "/config");
    ASSERT_EQ(r.code, 0) << r.out;
  }
  for (const char* frame : {"/frame_00006.png", "/frame_00012.png"}) {
    std::string a = ReadAll(out + "/a" + frame);
    // Without this, two missing files would both read as empty and count as equal.
    ASSERT_FALSE(a.empty()) << frame;
    // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents of both
    // pictures.
    EXPECT_TRUE(a == ReadAll(out + "/b" + frame)) << frame << " differs between the two runs";
  }
  std::system(("rm -rf '" + out + "'").c_str());
}

TEST(HeadlessRun, MalformedOptionsAreRefused) {
  // Covers a count of zero, text for a number, a size without its height, a negative step, an
  // option without its value and a fractional seed.
  for (const char* bad : {"--headless --frames 0", "--headless --frames x", "--headless --size 12",
                          "--headless --step -1", "--headless --out", "--headless --seed 1.5"}) {
    Result r = RunProgram(bad, "/nonexistent/config");
    EXPECT_EQ(r.code, 2) << bad;
    // The measurement line would show that frames were run despite the bad option.
    EXPECT_EQ(r.out.find("frames="), std::string::npos) << bad;
  }
}

}  // namespace
