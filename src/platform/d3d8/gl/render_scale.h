#pragma once
// The size the scene is rendered at on a software rasteriser, chosen from what frames cost.
// Costs are gathered over a short window of frames; the window's median decides, so one slow
// frame (a shot change, a page fault) moves nothing. Over the budget, the scale drops at once
// to the level whose pixel count should fit; it rises one level at a time, and only when that
// level's cost, predicted by its pixel count, would still leave a fifth of the budget free.
// The gap between the two thresholds is the hysteresis that keeps the scale from flickering.
// The scale never goes below half the width and height.

#include <vector>

class RenderScaleChooser {
 public:
  // The levels, largest first: fractions of the full width and height.
  static constexpr float kLevels[] = {1.0f, 0.875f, 0.75f, 0.625f, 0.5f};
  static constexpr int kLevelCount = 5;
  static constexpr int kWindowFrames = 10;
  static constexpr double kDownAbove = 0.95;  // of the budget: too costly
  static constexpr double kUpBelow = 0.8;     // predicted cost one level up: room to rise

  // budgetMs: what a frame may cost (0 or less: no budget, the scale stays full).
  explicit RenderScaleChooser(double budgetMs = 0.0) : budgetMs_(budgetMs) {}
  void SetBudget(double budgetMs);

  // One frame's cost at the current scale; returns the scale for the next frame.
  float AddFrame(double costMs);
  float Scale() const { return kLevels[level_]; }

 private:
  double budgetMs_;
  int level_ = 0;
  std::vector<double> window_;
};
