#pragma once
// Which parts of the back buffer already hold the scaled-up scene during a frame's overlay.
// A scaled frame is filtered straight into the window at present; only where the overlay
// draws does the back buffer need the scene under it first. The back buffer is cut into
// square tiles; a rectangle about to be drawn claims the tiles it touches, and what it claims
// anew comes back as a few rectangles (runs of tiles in a row, rows with the same runs joined),
// each one blit. Rectangles are pixels of the back buffer, [x0, x1) x [y0, y1), rows top first.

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
  static constexpr int kTile = 64;

  // A back buffer of width x height, nothing claimed.
  void Reset(int width, int height);
  // Claims the tiles `area` touches (clipped to the buffer); returns those not claimed before.
  std::vector<PixelRect> Claim(const PixelRect& area);
  // Claims every tile left; returns what was not claimed before.
  std::vector<PixelRect> ClaimAll() { return Claim(PixelRect{0, 0, width_, height_}); }
  // Everything claimed so far.
  std::vector<PixelRect> Claimed() const;
  bool Any() const { return any_; }

 private:
  // Rectangles of the tiles in columns [c0, c1) x rows [r0, r1) for which `pick` holds.
  template <typename Pick>
  std::vector<PixelRect> Runs(int c0, int r0, int c1, int r1, Pick pick) const;

  int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
  bool any_ = false;
  std::vector<std::uint8_t> claimed_;
};
