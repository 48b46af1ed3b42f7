/*
 * Holds a picture as one row-by-row array of floating-point colours and blends, samples, resizes
 * and converts it. Colours are stored without alpha multiplied in, so compositing and downscaling
 * weigh them by alpha, while sampling interpolates the four channels independently and therefore
 * needs sensible colour even under transparent texels. Painting may leave channels outside 0..1;
 * the byte conversions clamp them.
 */
#include "image.h"

#include <algorithm>
#include <cmath>

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0)); }

double SmoothStep(double e0, double e1, double x) {
  // The edges may come in falling order for a descending ramp: with e0 = 0.045 and e1 = 0, x = 0
  // gives 1 and x = 0.045 gives 0. They must differ, or this divides by zero.
  double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Colour Scale(const Colour& c, double k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Image::Image(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

Colour Image::Sample(double x, double y, bool wrap) const {
  // Whole coordinates are texel centres: x = 2.25 mixes three quarters of column 2 with a quarter
  // of column 3. Floor, unlike a plain cast, keeps the fraction in 0..1 for negative x.
  double fx = std::floor(x), fy = std::floor(y);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  double tx = x - fx, ty = y - fy;
  auto px = [&](int ix, int iy) -> const Colour& {
    if (wrap) {
      // The remainder of a negative index is negative, hence the second step: at width 8, -1 stays
      // -1, then becomes 7.
      ix = ((ix % width_) + width_) % width_;
      iy = ((iy % height_) + height_) % height_;
    } else {
      ix = std::clamp(ix, 0, width_ - 1);
      iy = std::clamp(iy, 0, height_ - 1);
    }
    return At(ix, iy);
  };
  return Mix(Mix(px(x0, y0), px(x0 + 1, y0), tx), Mix(px(x0, y0 + 1), px(x0 + 1, y0 + 1), tx), ty);
}

void Image::BlendOver(int x, int y, const Colour& c, double k) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || k <= 0) return;
  Colour& d = At(x, y);
  double sa = Clamp01(c.a * k);
  // Half coverage of an opaque colour over a pixel of alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75;
  // dividing by this below undoes the alpha weighting.
  double oa = sa + d.a * (1 - sa);
  if (oa <= 0) return;
  d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
  d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
  d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
  d.a = oa;
}

void Image::Paint(int x, int y, const Colour& c, double k) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || k <= 0) return;
  Colour& d = At(x, y);
  k = Clamp01(k);
  d.r += (c.r - d.r) * k;
  d.g += (c.g - d.g) * k;
  d.b += (c.b - d.b) * k;
}

void Image::BleedIntoTransparent(double alphaThreshold) {
  // Breadth-first growth from the opaque texels, one ring at a time: each texel of a ring takes
  // the average colour of its neighbours coloured before it.
  const std::size_t n = pixels_.size();
  // 0 is not reached yet, 1 has its final colour, 2 waits in a ring. With no texel at the
  // threshold the first ring is empty and the picture stays unchanged.
  std::vector<char> done(n, 0);
  std::vector<int> ring, next;
  for (std::size_t i = 0; i < n; ++i)
    if (pixels_[i].a >= alphaThreshold) done[i] = 1;
  auto neighbours = [&](int idx, auto&& visit) {
    const int x = idx % width_, y = idx / width_;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width_ && ny < height_)
          visit(ny * width_ + nx);
      }
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (done[i]) continue;
    bool touches = false;
    neighbours(static_cast<int>(i), [&](int j) { touches |= done[j] == 1; });
    if (touches) {
      ring.push_back(static_cast<int>(i));
      done[i] = 2;  // queued
    }
  }
  while (!ring.empty()) {
    for (int idx : ring) {
      double r = 0, g = 0, b = 0, k = 0;
      neighbours(idx, [&](int j) {
        if (done[j] != 1) return;
        r += pixels_[j].r;
        g += pixels_[j].g;
        b += pixels_[j].b;
        // Never zero after the visit, since a texel is queued only when it touches a finished one.
        k += 1;
      });
      Colour& d = pixels_[idx];
      d.r = r / k;
      d.g = g / k;
      d.b = b / k;
    }
    next.clear();
    // Marked only once the whole ring is coloured, so texels of one ring never feed each other and
    // their order cannot change the result.
    for (int idx : ring) done[idx] = 1;
    for (int idx : ring)
      neighbours(idx, [&](int j) {
        if (done[j] == 0) {
          done[j] = 2;
          next.push_back(j);
        }
      });
    std::sort(next.begin(), next.end());  // the same order as a row-by-row scan
    ring.swap(next);
  }
}

Image Image::Downscaled(int factor) const {
  // Integer division drops leftover columns and rows: width 10 by factor 4 gives 2, and the last
  // two columns are ignored.
  Image out(width_ / factor, height_ / factor);
  double inv = 1.0 / (factor * factor);
  for (int y = 0; y < out.height_; ++y)
    for (int x = 0; x < out.width_; ++x) {
      // Average premultiplied colour so transparent texels do not darken edges.
      double r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
          const Colour& c = At(x * factor + i, y * factor + j);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      Colour& o = out.At(x, y);
      o.a = a * inv;
      if (a > 0) {
        o.r = r / a;
        o.g = g / a;
        o.b = b / a;
      } else {
        // A fully transparent block has no weights to average by, so it keeps its top-left texel's
        // colour, preserving any colour bled there earlier.
        const Colour& c = At(x * factor, y * factor);
        o.r = c.r;
        o.g = c.g;
        o.b = c.b;
      }
    }
  return out;
}

std::vector<std::uint8_t> Image::Rgba8() const {
  std::vector<std::uint8_t> out;
  out.reserve(pixels_.size() * 4);
  for (const Colour& c : pixels_) {
    out.push_back(ToByte(c.r));
    out.push_back(ToByte(c.g));
    out.push_back(ToByte(c.b));
    out.push_back(ToByte(c.a));
  }
  return out;
}

std::vector<std::uint8_t> Image::Rgb8() const {
  std::vector<std::uint8_t> out;
  out.reserve(pixels_.size() * 3);
  for (const Colour& c : pixels_) {
    out.push_back(ToByte(c.r));
    out.push_back(ToByte(c.g));
    out.push_back(ToByte(c.b));
  }
  return out;
}
