/*
 * Keeps one byte per tile for what a frame has claimed and turns new claims into a few rectangles.
 * Reset must come first, since it sizes both grids. Claim then marks tiles and has Runs join the
 * fresh ones, and Claimed runs the same joining over the whole set.
 */
#include "platform/d3d8/gl/upscaled_tiles.h"

#include <algorithm>
#include <utility>

void UpscaledTiles::Reset(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // The swap keeps the finished frame's claims as expected_; the older grid it leaves in claimed_
  // is cleared below.
  if (width == width_ && height == height_) {
    expected_.swap(claimed_);
  } else {
    width_ = width;
    height_ = height;
    // Rounded up so that a partial edge tile counts: a height of 1080 gives (1080 + 63) / 64 = 17
    // rows, the last clipped in Runs.
    columns_ = (width_ + kTile - 1) / kTile;
    rows_ = (height_ + kTile - 1) / kTile;
    expected_.assign(static_cast<std::size_t>(columns_) * rows_, 0);
  }
  claimed_.assign(static_cast<std::size_t>(columns_) * rows_, 0);
  any_ = false;
}

template <typename Pick>
std::vector<PixelRect> UpscaledTiles::Runs(Pick pick) const {
  std::vector<PixelRect> out;
  std::vector<std::pair<int, int>> open, runs;  // runs of columns; `open` started at row `since`
  int since = 0;
  const auto close = [&](int row) {
    for (const auto& run : open)
      out.push_back(PixelRect{run.first * kTile, since * kTile,
                              std::min(run.second * kTile, width_),
                              std::min(row * kTile, height_)});
  };
  for (int r = 0; r < rows_; ++r) {
    runs.clear();
    for (int c = 0; c < columns_;) {
      if (!pick(c, r)) {
        ++c;
        continue;
      }
      const int start = c;
      while (c < columns_ && pick(c, r)) ++c;
      runs.emplace_back(start, c);
    }
    // Equal runs let the open rectangles grow downwards; any difference closes all of them, even a
    // run both rows share.
    if (runs != open) {
      close(r);
      open = runs;
      since = r;
    }
  }
  close(rows_);
  return out;
}

std::vector<PixelRect> UpscaledTiles::Claim(const PixelRect& area) {
  const int x0 = std::max(area.x0, 0), y0 = std::max(area.y0, 0);
  const int x1 = std::min(area.x1, width_), y1 = std::min(area.y1, height_);
  // Without this test a zero-width area at x = 70 would still mark column 1, as 70 / 64 = 1 and
  // (70 + 63) / 64 = 2.
  const bool empty = x1 <= x0 || y1 <= y0;
  const auto at = [this](int c, int r) { return static_cast<std::size_t>(r) * columns_ + c; };
  // Tiles wanted now: the area's, and on the frame's first claim the last frame's as well.
  std::vector<std::uint8_t> wanted;
  if (!any_)
    wanted = expected_;
  else
    wanted.assign(claimed_.size(), 0);
  if (!empty)
    for (int r = y0 / kTile; r < (y1 + kTile - 1) / kTile; ++r)
      for (int c = x0 / kTile; c < (x1 + kTile - 1) / kTile; ++c) wanted[at(c, r)] = 1;
  std::vector<PixelRect> fresh =
      Runs([&](int c, int r) { return wanted[at(c, r)] != 0 && claimed_[at(c, r)] == 0; });
  for (std::size_t i = 0; i < wanted.size(); ++i) claimed_[i] |= wanted[i];
  any_ = any_ || !fresh.empty();
  return fresh;
}

std::vector<PixelRect> UpscaledTiles::Claimed() const {
  if (!any_) return {};
  return Runs(
      [this](int c, int r) { return claimed_[static_cast<std::size_t>(r) * columns_ + c] != 0; });
}
