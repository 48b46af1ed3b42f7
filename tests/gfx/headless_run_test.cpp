// The saver as the headless run shows it: the program is started with --headless, and the PNG
// frames it writes are read back and compared with the interface pack's own pictures.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "gfx/overlay.h"
#include "media/media_pack.h"
#include "platform/d3dx8/decoded_image.h"
#include "platform/os/embedded_resources.h"
#include "support/png_file.h"

extern char** environ;

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
  const std::uint8_t* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

bool ReadPng(const std::string& path, Picture& out) {
  return ReadPngFile(path, PNG_FORMAT_RGB, &out.width, &out.height, &out.rgb);
}

// A file of the program's own interface pack, decoded.
bool PackPicture(const char* name, DecodedImage& out) {
  const EmbeddedResource* resource = FindEmbeddedResource("MEDIADATA", kMediaPackInterface);
  if (resource == nullptr) return false;
  MediaPack pack{resource->data, static_cast<std::uint32_t>(resource->size), 0};
  std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  if (PackExtract(&bytes, &length, name, &pack, kMediaPackPassword) != 1) return false;
  const bool ok = DecodeImage(bytes, length, out);
  std::free(bytes);
  return ok;
}

// Runs the program without a shell; returns its exit status.
int RunProgram(const std::vector<std::string>& args, const std::string& logPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The PNG files of a folder whose names start with `prefix`, sorted by name.
std::vector<std::string> PngsIn(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.rfind(prefix, 0) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, ".png") == 0) {
        names.push_back(folder + "/" + name);
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Mean channel difference between a frame and the picture stretched over all of it.
double DifferenceFromStretched(const Picture& frame, const DecodedImage& picture) {
  double total = 0;
  int samples = 0;
  for (int gy = 0; gy < 24; ++gy) {
    for (int gx = 0; gx < 32; ++gx) {
      const double fx = (gx + 0.5) / 32, fy = (gy + 0.5) / 24;
      const std::uint8_t* f =
          frame.At(static_cast<int>(fx * frame.width), static_cast<int>(fy * frame.height));
      const std::uint8_t* p =
          &picture.rgba[(static_cast<std::size_t>(fy * picture.height) * picture.width +
                         static_cast<std::size_t>(fx * picture.width)) *
                        4];
      for (int c = 0; c < 3; ++c) total += std::abs(int{f[c]} - int{p[c]});
      samples += 3;
    }
  }
  return total / samples;
}

class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quellorin_headless_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // A fresh user: the settings are the defaults (12-hour clock shown, gamma 100).
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    hadConfigHome = previous != nullptr;
    if (hadConfigHome) previousConfigHome = previous;
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  }
  void TearDown() override {
    if (hadConfigHome) {
      setenv("XDG_CONFIG_HOME", previousConfigHome.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    if (HasFailure()) return;  // the frames and the log stay for a look
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Runs the program for three frames, saving each, and reads back every picture it wrote;
  // the scene frames (frame_NNNNN.png) come last, in order.
  void RunAndRead() {
    const std::string program = std::string(QUELLORIN_BUILD_DIR) + "/quellorin";
    const int status = RunProgram({program, "--headless", "--size", "800x600", "--frames", "3",
                                   "--save-every", "1", "--seed", "7", "--out", folder + "/out"},
                                  folder + "/run.log");
    ASSERT_EQ(status, 0) << "see " << folder << "/run.log";
    std::vector<std::string> frames;
    for (const std::string& f : PngsIn(folder + "/out", "")) {
      if (f.find("/frame_") == std::string::npos) frames.push_back(f);
    }
    const std::vector<std::string> scene = PngsIn(folder + "/out", "frame_");
    ASSERT_FALSE(scene.empty());
    frames.insert(frames.end(), scene.begin(), scene.end());
    pictures.resize(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      ASSERT_TRUE(ReadPng(frames[i], pictures[i])) << frames[i];
      ASSERT_EQ(pictures[i].width, 800);
      ASSERT_EQ(pictures[i].height, 600);
    }
  }

  std::vector<Picture> pictures;
  std::string folder;
  bool hadConfigHome = false;
  std::string previousConfigHome;
};

TEST_F(HeadlessRunTest, SomeFrameShowsTheLoadingPictureAcrossTheScreen) {
  DecodedImage loader;
  ASSERT_TRUE(PackPicture("Notification\\Loader.jpg", loader));
  ASSERT_NO_FATAL_FAILURE(RunAndRead());
  double best = 1e9;
  for (const Picture& p : pictures) best = std::min(best, DifferenceFromStretched(p, loader));
  EXPECT_LT(best, 12.0) << "no saved frame shows the loading picture";
}

TEST_F(HeadlessRunTest, LastFrameShowsTheClockGlyphsWhereTheLayoutPutsThem) {
  DecodedImage colon, letterM;
  ASSERT_TRUE(PackPicture("Digits\\digit_ddot.JPG", colon));
  ASSERT_TRUE(PackPicture("Digits\\digit_M.JPG", letterM));
  ASSERT_NO_FATAL_FAILURE(RunAndRead());

  // The last frame carries the 12-hour clock: the colons at positions 2 and 5 and the M at
  // position 9, each where the layout puts it. Where a glyph texel is bright, the glyph pass
  // adds it in white over whatever lies below, so the frame is at least that bright there.
  // Only each cell's left part is checked: the next character's passes cover the rest.
  const Picture& last = pictures.back();
  OverlayState overlay;
  SetOverlayDefaults(overlay);
  const OverlayLayout& l = overlay.layout;
  const float step = l.glyphWidth * l.advance;
  const float x0 = l.clockX - 2 * step;
  struct Cell {
    int position;
    const DecodedImage* glyph;
  };
  int checked = 0;
  for (const Cell cell : {Cell{2, &colon}, Cell{5, &colon}, Cell{9, &letterM}}) {
    const float left = (x0 + cell.position * step) * last.width;
    const float right = cell.position == 9 ? left + l.glyphWidth * last.width
                                           : (x0 + (cell.position + 1) * step) * last.width;
    const float top = l.clockY * last.height;
    const float glyphW = l.glyphWidth * last.width, glyphH = l.glyphHeight * last.height;
    for (int y = static_cast<int>(top) + 1; y < static_cast<int>(top + glyphH) - 1; ++y) {
      for (int x = static_cast<int>(left) + 1; x < static_cast<int>(right) - 1; ++x) {
        const int tx = static_cast<int>((x + 0.5f - left) / glyphW * cell.glyph->width);
        const int ty = static_cast<int>((y + 0.5f - top) / glyphH * cell.glyph->height);
        // A bright texel inside a bright neighbourhood, so filtering cannot blur it away.
        int darkest = 255;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            const int sx = std::clamp(tx + dx, 0, static_cast<int>(cell.glyph->width) - 1);
            const int sy = std::clamp(ty + dy, 0, static_cast<int>(cell.glyph->height) - 1);
            const std::uint8_t* t = &cell.glyph->rgba[(sy * cell.glyph->width + sx) * 4];
            darkest = std::min({darkest, int{t[0]}, int{t[1]}, int{t[2]}});
          }
        }
        if (darkest < 200) continue;
        const std::uint8_t* f = last.At(x, y);
        EXPECT_GE(std::min({f[0], f[1], f[2]}), darkest - 48)
            << "glyph at position " << cell.position << ", pixel " << x << ", " << y;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 30) << "the glyph pictures have too few bright texels to check";
}

}  // namespace
