#include "sprite_textures.h"

#include <cmath>

#include "noise.h"

namespace {
constexpr double kPi = 3.14159265358979;

template <typename F>
Image Radial(int size, Colour colour, F alphaOf) {
  Image img(size, size, colour);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
      img.At(x, y).a = Clamp01(alphaOf(std::hypot(dx, dy), std::atan2(dy, dx)));
    }
  return img;
}
}  // namespace

Image PaintCoronaGlow() {
  // A bright core, a soft halo and faint rays; zero at the border so the quad never shows.
  return Radial(256, {1.0, 0.98, 0.92}, [](double r, double a) {
    double core = std::exp(-r * r * 60.0);
    double halo = std::pow(std::max(0.0, 1 - r), 2.2) * 0.55;
    double rays = std::pow(std::fabs(std::cos(a * 6.0)), 40.0) * std::pow(std::max(0.0, 1 - r), 3) * 0.3;
    return (core + halo + rays) * SmoothStep(1.0, 0.9, r);
  });
}

Image PaintFlareCircle() {
  return Radial(128, {1, 1, 1}, [](double r, double) {
    double disc = SmoothStep(0.8, 0.72, r) * 0.35;
    double rim = std::exp(-std::pow((r - 0.76) / 0.05, 2.0)) * 0.5;
    return disc + rim;
  });
}

Image PaintFlareRing() {
  return Radial(128, {1, 1, 1}, [](double r, double) {
    return std::exp(-std::pow((r - 0.7) / 0.07, 2.0)) * 0.8 + SmoothStep(0.7, 0.2, r) * 0.06;
  });
}

Image PaintSprayStreaks(unsigned long long seed) {
  // One particle of the falling curtain. The program draws every particle as a camera-facing
  // square centred on its place on the curve, so the picture's top edge would show above the lip
  // for particles that have only just left it: the water starts a little above the centre row
  // and fills the width and the bottom nearly to the edge. Falling streaks run top to bottom,
  // with bright crests where the sheet catches the light and thinner gaps between them.
  const int size = kSprayTextureSize;
  Noise noise(seed ^ 0x7370ull);
  Image img(size, size, {0.9, 0.94, 0.97, 0});
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) / size, v = (y + 0.5) / size;
      // Streaks: noise stretched along the fall, bent a little so they are not ruled lines.
      const double bend = 0.04 * noise.Fractal2(v * 3 + 11, u * 2, 2);
      const double streak = noise.Fractal2((u + bend) * 14, v * 1.6, 4, 0.55);
      const double fine = noise.Fractal2((u + bend) * 40 + 7, v * 3, 2);
      const double crest = SmoothStep(0.15, 0.55, streak + 0.25 * fine);
      // Where the sheet breaks up toward the bottom: puffs of foam.
      const double foam = noise.Fractal2(u * 6 + 3, v * 6 + 9, 3) * SmoothStep(0.55, 1.0, v);
      const double body = 0.5 + 0.3 * streak + 0.25 * fine + 0.45 * crest + 0.3 * foam;
      const double top = SmoothStep(kSprayTopRow, kSprayTopRow + 0.1 + 0.05 * fine, v);
      const double sides = SmoothStep(0.0, 0.06, u) * SmoothStep(1.0, 0.94, u);
      const double bottom = SmoothStep(1.0, 0.95, v);
      Colour& c = img.At(x, y);
      c.a = Clamp01(body) * top * sides * bottom;
      // White crests over a faintly blue-grey sheet.
      const double light = Clamp01(0.55 + 0.45 * crest + 0.2 * foam + 0.1 * fine);
      c.r = 0.74 + 0.26 * light;
      c.g = 0.8 + 0.2 * light;
      c.b = 0.85 + 0.15 * light;
    }
  return img;
}

Image PaintWater(int variant, unsigned long long seed) {
  const int w = 128, h = 128;
  Noise noise(seed ^ (0x5741ull + variant));
  const Colour deep[3] = {{0.12, 0.3, 0.36}, {0.1, 0.26, 0.32}, {0.7, 0.82, 0.86}};
  const Colour light[3] = {{0.35, 0.55, 0.6}, {0.3, 0.5, 0.56}, {0.95, 0.98, 1.0}};
  const double baseAlpha[3] = {0.62, 0.72, 0.0};
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      // Streaks stretched along the flow (u), periodic in u.
      double n = noise.Fractal2(u * 4, v * 16, 4, 0.55, 4, 0);
      double ripple = noise.Fractal2(u * 6 + 3, v * 22, 3, 0.5, 6, 0);
      // The pool fades out over a wide shallow margin, tinted like the pebbles under it, so its
      // shore is soft; the river's banks are narrower.
      const double margin = variant == 1 ? 0.38 : 0.2;
      double bank = SmoothStep(0.0, margin, v) * SmoothStep(1.0, 1.0 - margin, v);
      Colour c = Mix(deep[variant], light[variant], Clamp01(0.5 + 0.9 * n));
      double a;
      if (variant == 2) {
        // Only the bright ripple crests, drawn over the other layers.
        double crest = SmoothStep(0.25, 0.6, ripple + 0.3 * n);
        a = 0.3 * crest;
      } else {
        double sparkle = SmoothStep(0.45, 0.7, ripple);
        c = Mix(c, {0.85, 0.92, 0.95}, 0.5 * sparkle);
        a = baseAlpha[variant] + 0.12 * n + 0.15 * sparkle;
        if (variant == 1) c = Mix({0.42, 0.44, 0.36}, c, SmoothStep(0.0, 1.0, bank));
      }
      c.a = Clamp01(a * bank);
      img.At(x, y) = c;
    }
  return img;
}
