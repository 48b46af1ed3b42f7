#include "platform/d3d8/gl/upscaled_tiles.h"

#include <algorithm>
#include <utility>

void UpscaledTiles::Reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  columns_ = (width_ + kTile - 1) / kTile;
  rows_ = (height_ + kTile - 1) / kTile;
  claimed_.assign(static_cast<std::size_t>(columns_) * rows_, 0);
  any_ = false;
}

template <typename Pick>
std::vector<PixelRect> UpscaledTiles::Runs(int c0, int r0, int c1, int r1, Pick pick) const {
  std::vector<PixelRect> out;
  std::vector<std::pair<int, int>> open, runs;  // runs of columns; `open` started at row `since`
  int since = r0;
  const auto close = [&](int row) {
    for (const auto& run : open)
      out.push_back(PixelRect{run.first * kTile, since * kTile, std::min(run.second * kTile, width_),
                              std::min(row * kTile, height_)});
  };
  for (int r = r0; r < r1; ++r) {
    runs.clear();
    for (int c = c0; c < c1;) {
      if (!pick(c, r)) {
        ++c;
        continue;
      }
      const int start = c;
      while (c < c1 && pick(c, r)) ++c;
      runs.emplace_back(start, c);
    }
    if (runs != open) {
      close(r);
      open = runs;
      since = r;
    }
  }
  close(r1);
  return out;
}

std::vector<PixelRect> UpscaledTiles::Claim(const PixelRect& area) {
  const int x0 = std::max(area.x0, 0), y0 = std::max(area.y0, 0);
  const int x1 = std::min(area.x1, width_), y1 = std::min(area.y1, height_);
  if (x1 <= x0 || y1 <= y0) return {};
  const int c0 = x0 / kTile, r0 = y0 / kTile;
  const int c1 = (x1 + kTile - 1) / kTile, r1 = (y1 + kTile - 1) / kTile;
  std::vector<PixelRect> fresh =
      Runs(c0, r0, c1, r1, [this](int c, int r) { return claimed_[static_cast<std::size_t>(r) * columns_ + c] == 0; });
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) claimed_[static_cast<std::size_t>(r) * columns_ + c] = 1;
  any_ = true;
  return fresh;
}

std::vector<PixelRect> UpscaledTiles::Claimed() const {
  if (!any_) return {};
  return Runs(0, 0, columns_, rows_,
              [this](int c, int r) { return claimed_[static_cast<std::size_t>(r) * columns_ + c] != 0; });
}
