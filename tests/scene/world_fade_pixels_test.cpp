// The cross-fade on the OpenGL back end with the generated world: the frame captured at a shot
// change is the old view, and while the fade runs every pixel is the old view and the new one
// mixed by the fade's opacity.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_world_rig.h"

namespace {

constexpr UINT kWidth = 160, kHeight = 120;

using Image = std::vector<std::uint8_t>;  // RGBA rows, top first

double MeanDifference(const Image& a, const Image& b) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); i += 4, ++n)
    for (int c = 0; c < 3; ++c) sum += std::abs(int(a[i + c]) - int(b[i + c]));
  return n ? sum / (3.0 * n) : 0.0;
}

class WorldFadePixels : public ::testing::Test {
 protected:
  void SetUp() override { rig.Start(kWidth, kHeight); }
  Image Render() {
    saver->RenderFrame(device);
    return rig.presented;
  }
  Image RenderWithAlpha(float alpha) {
    float kept = saver->shotFade.alpha;
    saver->shotFade.alpha = alpha;
    Image image = Render();
    saver->shotFade.alpha = kept;
    return image;
  }

  GlWorldRig rig;
  IDirect3DDevice8*& device = rig.device;
  std::unique_ptr<CNatureSaver>& saver = rig.saver;
};

TEST_F(WorldFadePixels, CapturedOldViewFadesIntoTheNewOne) {
  if (!device) GTEST_SKIP() << "no OpenGL 3.3 core context here";
  SetFixedRandomSeed(7);
  saver->LoadScene(device);
  ClearFixedRandomSeed();
  if (saver->director.playlist.count < 2) GTEST_SKIP() << "the build holds no generated world";
  ASSERT_TRUE(saver->shotFade.enabled);

  Image before;
  bool changed = false;
  for (int frame = 0; frame < 3000 && !changed; ++frame) {
    before = RenderWithAlpha(0.0f);  // the view of the frame about to end
    saver->UpdateFrame(device, 100.0f);
    changed = saver->shotFade.alpha == 255.0f;
  }
  ASSERT_TRUE(changed) << "no shot change in five minutes";
  Image captured = RenderWithAlpha(255.0f);
  Image fresh = RenderWithAlpha(0.0f);
  double oldToNew = MeanDifference(before, fresh);
  ASSERT_GT(oldToNew, 8.0) << "the shots look alike; the check below would prove nothing";
  // The capture is the view that just ended (it was rendered at another size, so not to the bit).
  EXPECT_LT(MeanDifference(captured, before), oldToNew / 3.0);

  // A few frames into the fade: every pixel mixes the two by the opacity byte.
  while (saver->shotFade.alpha > 160.0f) saver->UpdateFrame(device, 100.0f);
  float alpha = saver->shotFade.alpha;
  ASSERT_GT(alpha, 0.0f);
  double weight = static_cast<double>(static_cast<int>(alpha)) / 255.0;
  Image blended = Render();
  Image oldView = RenderWithAlpha(255.0f);
  Image newView = RenderWithAlpha(0.0f);
  Image expected(blended.size());
  for (std::size_t i = 0; i < blended.size(); ++i)
    expected[i] =
        static_cast<std::uint8_t>(std::lround(weight * oldView[i] + (1.0 - weight) * newView[i]));
  EXPECT_LT(MeanDifference(blended, expected), 2.0);
  EXPECT_GT(MeanDifference(blended, newView), 4.0);
  EXPECT_GT(MeanDifference(blended, oldView), 4.0);
}

}  // namespace
