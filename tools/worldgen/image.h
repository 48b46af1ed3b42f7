#pragma once
// A floating-point RGBA picture (0..1 per channel, row 0 at the top) with the few drawing
// operations the generators share. Conversion to bytes rounds, so output is exact and repeatable.

#include <cstdint>
#include <vector>

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;
};

Colour Mix(const Colour& a, const Colour& b, double t);
Colour Scale(const Colour& c, double k);  // rgb only

class Image {
 public:
  Image() = default;
  Image(int width, int height, Colour fill = {0, 0, 0, 1});

  int Width() const { return width_; }
  int Height() const { return height_; }
  Colour& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const Colour& At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  // Bilinear sample in pixel units; wraps when `wrap`, clamps otherwise.
  Colour Sample(double x, double y, bool wrap) const;

  // Composites `c` over the pixel with coverage `k` (0..1), alpha included ("over" operator).
  void BlendOver(int x, int y, const Colour& c, double k);
  // Blends colour only, keeping alpha (for painting on opaque pictures).
  void Paint(int x, int y, const Colour& c, double k);

  // Transparent texels take the colour of the nearest opaque ones, so filtering and mipmaps never
  // pull a dark fringe into a cut-out edge. Alpha is untouched.
  void BleedIntoTransparent(double alphaThreshold = 0.5);

  // Box downscale by an integer factor (supersampled drawing).
  Image Downscaled(int factor) const;

  // 8-bit channels, rounded: RGBA or RGB interleaved, top row first.
  std::vector<std::uint8_t> Rgba8() const;
  std::vector<std::uint8_t> Rgb8() const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<Colour> pixels_;
};

std::uint8_t ToByte(double v);
double Clamp01(double v);
double SmoothStep(double e0, double e1, double x);
