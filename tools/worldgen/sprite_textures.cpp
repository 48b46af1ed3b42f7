#include "sprite_textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "noise.h"
#include "random_stream.h"

namespace {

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
    double rays =
        std::pow(std::fabs(std::cos(a * 6.0)), 40.0) * std::pow(std::max(0.0, 1 - r), 3) * 0.3;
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
  // One particle of the falling curtain, painted on its card: s across (0 left), t down from the
  // particle's place (0) to the bottom of its square (1). A few narrow streaks run down the card,
  // each fading in from a ragged top to a brighter head where its water gathers, over a
  // dense veil of fine strands. The card is a small part of the particle's square, so its texels
  // carry much alpha: two hundred of these, each a little over a sixth opaque, make a white sheet
  // in the middle of the falls, streaked where the particles' streaks line up, thinner at its
  // edges where fewer particles overlap.
  const int w = kSprayTextureWidth, h = kSprayTextureHeight;
  Noise noise(seed ^ 0x7370ull);
  RandomStream random = RandomStream(seed).Fork("spray streaks");
  struct Streak {
    double s, width, top, bottom, strength;
  };
  constexpr int kStreaks = 16;
  std::vector<Streak> streaks;
  for (int i = 0; i < kStreaks; ++i) {
    Streak k;
    k.s = 0.1 + 0.8 * (i + 0.5 + random.Range(-0.3, 0.3)) / kStreaks;
    k.width = random.Range(0.025, 0.06);
    k.top = random.Range(0.0, 0.25);
    k.bottom = random.Range(0.75, 1.0);
    k.strength = random.Range(1.6, 2.0);
    streaks.push_back(k);
  }
  auto sq = [](double v) { return v * v; };
  const Colour veilColour{0.78, 0.85, 0.9}, white{1, 1, 1};
  Image img(w, h, veilColour);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double s = (x + 0.5) / w, t = (y + 0.5) / h;
      double streakAlpha = 0, core = 0;
      for (int i = 0; i < kStreaks; ++i) {
        const Streak& k = streaks[i];
        const double centre = k.s + 0.015 * noise.Fractal2(t * 2.5 + i * 7.3, i * 1.7, 2);
        const double head = std::exp(-sq((t - (k.bottom - 0.2)) / 0.12));
        const double width = k.width * (1 + 0.6 * head);
        const double d = std::fabs(s - centre);
        const double along =
            SmoothStep(k.top, k.top + 0.3, t) * SmoothStep(k.bottom, k.bottom - 0.3, t);
        const double beads = 0.85 + 0.15 * noise.Fractal2(s * 50 + i, t * 5, 2);
        const double a =
            Clamp01(k.strength * std::exp(-sq(d / width)) * along * beads * (0.8 + 0.2 * head));
        streakAlpha = 1 - (1 - streakAlpha) * (1 - a);
        core = std::max(core, a * std::exp(-sq(d / (0.5 * width))));
      }
      // The veil's ends fade over a long, ragged stretch that differs from column to column, so
      // where one card starts or ends over another there is no row to see.
      const double ragged = 0.12 * noise.Fractal2(s * 9 + 31, 0.5, 2);
      // The veil itself is strands: thicker water is whiter and more opaque.
      const double strand = Clamp01(0.5 + 1.2 * noise.Fractal2(s * 40, t * 1.2, 3));
      const double veil = 0.95 * strand * SmoothStep(0.02, 0.2, s) * SmoothStep(0.98, 0.8, s) *
                          SmoothStep(0.0, 0.45 + ragged, t) * SmoothStep(1.0, 0.55 + ragged, t);
      // The outermost texels stay clear so the card's edge never filters into view.
      const double border =
          SmoothStep(1.0 / w, 3.0 / w, s) * SmoothStep(1 - 1.0 / w, 1 - 3.0 / w, s) *
          SmoothStep(1.0 / h, 3.0 / h, t) * SmoothStep(1 - 1.0 / h, 1 - 3.0 / h, t);
      Colour c = Mix(veilColour, {0.92, 0.95, 0.97}, strand);
      c = Mix(c, {0.96, 0.98, 0.99}, Clamp01(1.5 * streakAlpha));
      c = Mix(c, white, Clamp01(1.5 * core));
      c.a = Clamp01(1 - (1 - streakAlpha) * (1 - veil)) * border;
      img.At(x, y) = c;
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
      const double chop =
          SmoothStep(0.15, 0.55, noise.Fractal2(u * 28 + 5, w * 30 + 1, 2, 0.5, 28, 0));
      const double glint = Ridge(crestField, 0.06) * rough * chop;
      const double edge = std::min(v, 1 - v);  // 0 at a bank, 0.5 in the middle
      Colour c;
      if (variant == 2) {
        // The ripple layer drawn over the others: only the bright lines, nothing between them.
        const double lines =
            Ridge(streak + 0.35 * fine, 0.045) * SmoothStep(0.0, 0.6, rough + 0.2 * fine);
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
        const double a = (variant == 1 ? 0.72 : 0.62) * (0.25 + 0.75 * depth) +
                         calm * (0.06 * streak + 0.22 * glint);
        // At the very bank the water thins out to nothing, so the shore has no line.
        c.a = Clamp01(a) * SmoothStep(0.0, 0.08, edge);
      }
      img.At(x, y) = c;
    }
  return img;
}
