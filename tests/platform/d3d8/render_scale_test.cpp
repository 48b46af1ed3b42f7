// The render scale's choice from frame costs: down at once to what fits, up one level at a
// time with room to spare, never below half, steady where a cost sits between the thresholds.

#include <gtest/gtest.h>

#include <functional>

#include "platform/d3d8/gl/render_scale.h"

namespace {

// A renderer whose frame costs fixedMs plus perFullFrameMs times the share of the pixels.
struct Renderer {
  double fixedMs;
  double perFullFrameMs;
  double Cost(float scale) const { return fixedMs + perFullFrameMs * scale * scale; }
};

// Feeds frames rendered at the chooser's scale; returns the scales used, one per frame.
std::vector<float> Feed(RenderScaleChooser& chooser, int frames,
                        const std::function<double(float)>& cost) {
  std::vector<float> used;
  for (int i = 0; i < frames; ++i) {
    const float scale = chooser.Scale();
    used.push_back(scale);
    chooser.AddFrame(cost(scale));
  }
  return used;
}

TEST(RenderScale, SettlesOnTheLargestScaleThatHoldsTheBudget) {
  struct Case {
    Renderer renderer;
    double budgetMs;
    float expected;
  };
  const Case cases[] = {
      {{2.0, 20.0}, 33.3, 1.0f},    // cheap: stays full
      {{2.0, 45.0}, 33.3, 0.75f},   // 27.3 ms at 0.75 fits, 36.4 at 0.875 does not
      {{2.0, 120.0}, 33.3, 0.5f},   // 32 ms at half
      {{10.0, 400.0}, 33.3, 0.5f},  // never fits: half, not less
      {{1.0, 60.0}, 0.0, 1.0f},     // no budget (unlimited target): full size
  };
  for (const Case& c : cases) {
    RenderScaleChooser chooser(c.budgetMs);
    std::vector<float> used = Feed(chooser, 200, [&](float s) { return c.renderer.Cost(s); });
    EXPECT_FLOAT_EQ(chooser.Scale(), c.expected) << c.renderer.perFullFrameMs << " ms per frame";
    for (float s : used) EXPECT_GE(s, 0.5f);
    // Settled: the last hundred frames all at one scale.
    for (int i = 100; i < 200; ++i) EXPECT_FLOAT_EQ(used[i], c.expected) << "frame " << i;
  }
}

TEST(RenderScale, DropsAtOnceButRisesOneLevelAtATime) {
  RenderScaleChooser chooser(33.3);
  Renderer heavy{1.0, 125.0};
  std::vector<float> down =
      Feed(chooser, RenderScaleChooser::kWindowFrames, [&](float s) { return heavy.Cost(s); });
  EXPECT_FLOAT_EQ(chooser.Scale(), 0.5f);  // one window of 126 ms frames: straight to half
  // The work gets cheap: back to full, a level per window.
  Renderer light{1.0, 10.0};
  std::vector<float> up =
      Feed(chooser, 6 * RenderScaleChooser::kWindowFrames, [&](float s) { return light.Cost(s); });
  const float expected[] = {0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.0f};
  for (int w = 0; w < 6; ++w)
    EXPECT_FLOAT_EQ(up[w * RenderScaleChooser::kWindowFrames], expected[w]) << "window " << w;
}

TEST(RenderScale, ACostBetweenTheThresholdsDoesNotFlicker) {
  // At 0.75 the frames cost 26 ms of a 30 ms budget: under the drop threshold (28.5), while one
  // level up would be predicted at 35 ms: over the rise threshold (24). Full size (46 ms) drops
  // there and it stays.
  RenderScaleChooser chooser(30.0);
  std::vector<float> used = Feed(chooser, 300, [](float s) { return 26.0 * (s * s) / 0.5625; });
  int changes = 0;
  for (std::size_t i = 1; i < used.size(); ++i) changes += used[i] != used[i - 1];
  EXPECT_FLOAT_EQ(chooser.Scale(), 0.75f);
  EXPECT_EQ(changes, 1);  // the drop to 0.75, and no more
}

TEST(RenderScale, OneSlowFrameInAWindowMovesNothing) {
  RenderScaleChooser chooser(33.3);
  int frame = 0;
  Feed(chooser, 100, [&](float) { return ++frame % 10 == 3 ? 500.0 : 12.0; });
  EXPECT_FLOAT_EQ(chooser.Scale(), 1.0f);
}

}  // namespace
