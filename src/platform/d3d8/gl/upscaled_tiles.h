#pragma once
// Which parts of the back buffer already hold the scaled-up scene during a frame's overlay.
// A scaled frame is filtered straight into the window at present; only where the overlay
// draws does the back buffer need the scene under it first. The back buffer is cut into
// square tiles; a rectangle about to be drawn claims the tiles it touches, and what it claims
// anew comes back as a few rectangles (runs of tiles in a row, rows with the same runs joined),
// each one blit. An overlay draws where it drew the frame before (a clock stays put), so the
// first claim of a frame takes the previous frame's tiles with it: one burst of blits before
// the overlay's draws instead of a blit between each two of them, each of which would make the
// rasteriser finish the work queued so far. Rectangles are pixels of the back buffer,
// [x0, x1) x [y0, y1), rows top first.

#include <cstdint>
#include <vector>

struct PixelRect {
  int x0, y0, x1, y1;
  bool operator==(const PixelRect& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
  }
};

class UpscaledTiles {
 public:
  // The software rasteriser's own tile size: a clock at 1920x1080 claims one 768x120 rectangle
  // of them, about twice the glyphs' extent, yet 16-pixel tiles (half the area) measured more
  // CPU a frame, not less: a scissor off its tile grid costs it more than the pixels saved.
  static constexpr int kTile = 64;

  // A new frame on a back buffer of width x height, nothing claimed; the last frame's claims
  // are remembered when the size stays.
  void Reset(int width, int height);
  // Claims the tiles `area` touches (clipped to the buffer), and on a frame's first claim those
  // the last frame claimed; returns the tiles not claimed before.
  std::vector<PixelRect> Claim(const PixelRect& area);
  // Claims every tile left; returns what was not claimed before.
  std::vector<PixelRect> ClaimAll() { return Claim(PixelRect{0, 0, width_, height_}); }
  // Everything claimed so far.
  std::vector<PixelRect> Claimed() const;
  bool Any() const { return any_; }

 private:
  // Rectangles covering the tiles for which pick(column, row) holds.
  template <typename Pick>
  std::vector<PixelRect> Runs(Pick pick) const;

  int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
  bool any_ = false;
  std::vector<std::uint8_t> claimed_;
  std::vector<std::uint8_t> expected_;  // the last frame's claims
};
