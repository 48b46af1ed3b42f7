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

namespace {
// A ridge of noise: 1 on the noise's zero line, falling off to each side; thin bright lines
// where a current's edge or a ripple's crest catches the sky.
double Ridge(double n, double width) { return SmoothStep(width, 0.0, std::fabs(n)); }
}  // namespace

Image PaintWater(int variant, unsigned long long seed) {
  // u runs along the flow (the program slides it with the current) and tiles; v runs across,
  // bank to bank. Whatever the flow carries (streaks, glints) varies along u; what belongs to the
  // bed's shape (deep in the middle, shallow and clear at the banks) varies only across, so it
  // stays put while the texture slides.
  const int size = kWaterTextureSize;
  Noise noise(seed ^ (0x5741ull + variant));
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) / size, v = (y + 0.5) / size;
      // Currents bend a little as they go; every field below is read through the same bend.
      const double bend = 0.025 * noise.Fractal2(u * 2 + 7, v * 3, 3, 0.5, 2, 0);
      const double w = v + bend;
      // Long, thin streaks along the flow: many periods across, few along.
      const double streak = noise.Fractal2(u * 3, w * 40, 4, 0.5, 3, 0);
      const double fine = noise.Fractal2(u * 6 + 11, w * 90, 3, 0.5, 6, 0);
      // Where the surface is rough (riffles over stones) and where it runs glassy.
      const double rough = SmoothStep(-0.3, 0.5, noise.Fractal2(u * 4 + 23, v * 5, 3, 0.5, 4, 0));
      // Glints: short dashes along the crests of a field stretched far along the flow, only
      // where the surface is rough.
      const double crestField = noise.Fractal2(u * 4 + 3, w * 44, 3, 0.45, 4, 0);
      const double chop = SmoothStep(0.15, 0.55, noise.Fractal2(u * 28 + 5, w * 30 + 1, 2, 0.5, 28, 0));
      const double glint = Ridge(crestField, 0.06) * rough * chop;
      const double edge = std::min(v, 1 - v);  // 0 at a bank, 0.5 in the middle
      Colour c;
      if (variant == 2) {
        // The ripple layer drawn over the others: only the bright lines, nothing between them.
        const double lines = Ridge(streak + 0.35 * fine, 0.045) * SmoothStep(0.0, 0.6, rough + 0.2 * fine);
        c = {0.9, 0.95, 0.98, 0};
        c.a = Clamp01(0.26 * lines + 0.32 * glint) * SmoothStep(0.0, 0.12, edge);
      } else {
        // Deep in the middle, shallow toward the banks; the pool has a wide shallow margin.
        const double margin = variant == 1 ? 0.4 : 0.3;
        const double depth = SmoothStep(0.0, margin, edge);
        const Colour shallow = variant == 1 ? Colour{0.46, 0.52, 0.42} : Colour{0.5, 0.57, 0.46};
        const Colour deep = variant == 1 ? Colour{0.06, 0.24, 0.26} : Colour{0.08, 0.27, 0.29};
        c = Mix(shallow, deep, depth);
        // The sky's reflection lies along the streaks: lighter and bluer on some, darker between.
        c = Mix(c, {0.58, 0.7, 0.76}, Clamp01(0.25 * (streak + 0.4 * fine) + 0.12));
        c = Mix(c, {0.92, 0.96, 0.98}, 0.65 * glint);
        // The pool is calm: its streaks and glints are fainter.
        const double calm = variant == 1 ? 0.5 : 1.0;
        const double a = (variant == 1 ? 0.72 : 0.62) * (0.25 + 0.75 * depth) + calm * (0.06 * streak + 0.22 * glint);
        // At the very bank the water thins out to nothing, so the shore has no line.
        c.a = Clamp01(a) * SmoothStep(0.0, 0.08, edge);
      }
      img.At(x, y) = c;
    }
  return img;
}
