// The GL back end's discard of fragments that cannot change the target, on the generated
// world: a seeded run draws the same bytes with it as without it, over frames that show the
// spray, the terrain's blended layers and the grass.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gl_world_rig.h"

namespace {

constexpr UINT kWidth = 160, kHeight = 120;
using Image = std::vector<std::uint8_t>;  // RGBA rows, top first

// One seeded run of the world on its own device: the frames presented every `every` updates.
std::vector<Image> SeededRun(bool discard, int updates, int every, bool* ran) {
  std::vector<Image> frames;
  *ran = false;
  GlWorldRig rig;
  SYSTEMTIME noon{};
  noon.wYear = 2026;
  noon.wMonth = 1;
  noon.wDay = 1;
  noon.wHour = 12;
  rig.host.SetLocalTime(noon);
  rig.Start(kWidth, kHeight, discard);
  if (!rig.device) return frames;
  SetFixedRandomSeed(11);
  rig.saver->LoadScene(rig.device);
  ClearFixedRandomSeed();
  if (rig.saver->director.playlist.count < 2) return frames;
  *ran = true;
  for (int i = 1; i <= updates; ++i) {
    rig.saver->UpdateFrame(rig.device, 100.0f);
    rig.saver->RenderFrame(rig.device);
    if (i % every == 0) frames.push_back(rig.presented);
  }
  return frames;
}

TEST(WorldDiscardPixels, ASeededRunDrawsTheSameBytesWithAndWithoutTheDiscard) {
  bool ranWith = false, ranWithout = false;
  // Four simulated minutes, a frame kept every 12 s: several shots, the spray among them.
  const std::vector<Image> with = SeededRun(true, 2400, 120, &ranWith);
  const std::vector<Image> without = SeededRun(false, 2400, 120, &ranWithout);
  if (!ranWith || !ranWithout) GTEST_SKIP() << "no OpenGL 3.3 core context or no generated world";
  ASSERT_EQ(with.size(), without.size());
  ASSERT_EQ(with.size(), 20u);
  for (std::size_t i = 0; i < with.size(); ++i) {
    ASSERT_EQ(with[i].size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::size_t differing = 0;
    for (std::size_t b = 0; b < with[i].size(); ++b) differing += with[i][b] != without[i][b];
    EXPECT_EQ(differing, 0u) << "frame " << i;
  }
  // The frames are of the world, not blank: they differ from one another.
  EXPECT_NE(with.front(), with.back());
}

}  // namespace
