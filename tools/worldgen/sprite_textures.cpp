#include "sprite_textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "noise.h"
#include "random_stream.h"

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
        const double along = SmoothStep(k.top, k.top + 0.3, t) * SmoothStep(k.bottom, k.bottom - 0.3, t);
        const double beads = 0.85 + 0.15 * noise.Fractal2(s * 50 + i, t * 5, 2);
        const double a = Clamp01(k.strength * std::exp(-sq(d / width)) * along * beads * (0.8 + 0.2 * head));
        streakAlpha = 1 - (1 - streakAlpha) * (1 - a);
        core = std::max(core, a * std::exp(-sq(d / (0.5 * width))));
      }
      // The veil's ends fade over a long, ragged stretch that differs from column to column, so
      // where one card starts or ends over another there is no row to see.
      const double ragged = 0.12 * noise.Fractal2(s * 9 + 31, 0.5, 2);
      // The veil itself is strands: thicker water is whiter and more opaque.
      const double strand = Clamp01(0.5 + 1.2 * noise.Fractal2(s * 40, t * 1.2, 3));
      const double veil = 0.95 * strand *
                          SmoothStep(0.02, 0.2, s) * SmoothStep(0.98, 0.8, s) *
                          SmoothStep(0.0, 0.45 + ragged, t) * SmoothStep(1.0, 0.55 + ragged, t);
      // The outermost texels stay clear so the card's edge never filters into view.
      const double border = SmoothStep(1.0 / w, 3.0 / w, s) * SmoothStep(1 - 1.0 / w, 1 - 3.0 / w, s) *
                            SmoothStep(1.0 / h, 3.0 / h, t) * SmoothStep(1 - 1.0 / h, 1 - 3.0 / h, t);
      Colour c = Mix(veilColour, {0.92, 0.95, 0.97}, strand);
      c = Mix(c, {0.96, 0.98, 0.99}, Clamp01(1.5 * streakAlpha));
      c = Mix(c, white, Clamp01(1.5 * core));
      c.a = Clamp01(1 - (1 - streakAlpha) * (1 - veil)) * border;
      img.At(x, y) = c;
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
