/*
 * Turns frame costs into a render scale: AddFrame fills a ten-frame window, judges its median
 * against the budget, then empties it, so it changes the level at most once per ten frames.
 */
#include "platform/d3d8/gl/render_scale.h"

#include <algorithm>

void RenderScaleChooser::SetBudget(double budgetMs) {
  budgetMs_ = budgetMs;
  window_.clear();
  if (budgetMs_ <= 0.0) level_ = 0;
}

float RenderScaleChooser::AddFrame(double costMs) {
  if (budgetMs_ <= 0.0) return Scale();
  window_.push_back(costMs);
  if (static_cast<int>(window_.size()) < kWindowFrames) return Scale();
  std::nth_element(window_.begin(), window_.begin() + kWindowFrames / 2, window_.end());
  const double median = window_[kWindowFrames / 2];
  window_.clear();

  const double pixels = static_cast<double>(Scale()) * Scale();
  // With a budget of 33 the threshold is 31.35: a median of 50 at full scale predicts 38.3 at
  // 0.875 and 28.1 at 0.75, so the level goes to 2.
  if (median > budgetMs_ * kDownAbove) {
    // Down to the first level whose share of the pixels brings the cost under the threshold.
    while (level_ + 1 < kLevelCount) {
      ++level_;
      const double share = static_cast<double>(Scale()) * Scale() / pixels;
      if (median * share <= budgetMs_ * kDownAbove) break;
    }
  } else if (level_ > 0) {
    const double up = static_cast<double>(kLevels[level_ - 1]) * kLevels[level_ - 1];
    if (median * up / pixels < budgetMs_ * kUpBelow) --level_;
  }
  return Scale();
}
