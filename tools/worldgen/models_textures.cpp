#include "models_textures.h"

#include <algorithm>
#include <cmath>

#include "noise.h"
#include "random_stream.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Draws a filled ellipse with soft edges (supersampled pictures only need a one-pixel ramp).
void Ellipse(Image& img, double cx, double cy, double rx, double ry, double angle, const Colour& c) {
  const double ca = std::cos(angle), sa = std::sin(angle);
  const int x0 = std::max(0, static_cast<int>(cx - std::max(rx, ry) - 2));
  const int x1 = std::min(img.Width() - 1, static_cast<int>(cx + std::max(rx, ry) + 2));
  const int y0 = std::max(0, static_cast<int>(cy - std::max(rx, ry) - 2));
  const int y1 = std::min(img.Height() - 1, static_cast<int>(cy + std::max(rx, ry) + 2));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
      const double d = std::sqrt(u * u + v * v);
      const double edge = std::min(rx, ry);
      const double k = Clamp01((1.0 - d) * edge + 0.5);
      if (k > 0) img.BlendOver(x, y, c, k);
    }
  }
}

void Line(Image& img, double x0, double y0, double x1, double y1, double width, const Colour& c) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  const int steps = std::max(2, static_cast<int>(len));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    Ellipse(img, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width, width, 0, c);
  }
}

Image Finish(const Image& big, int factor) {
  Image small = big.Downscaled(factor);
  small.BleedIntoTransparent();
  return small;
}

}  // namespace

Image PaintBark(unsigned long long seed) {
  // Rows 0..383 tile up the trunk (the noise repeats every 384 rows); rows 384..511 are the
  // collar where the trunk meets the ground: the same bark running on, darkened by the
  // ground's occlusion toward the bottom and tinted by soil and moss.
  Noise noise(seed);
  const int W = 256, H = 512, kTile = kBarkTileRows;
  Image img(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double u = x / static_cast<double>(W), v = (y % kTile) / static_cast<double>(kTile);
      // Vertical furrows: stretched noise, tileable in both directions.
      const double ridges = noise.Fractal2(u * 12, v * 4, 4, 0.55, 12, 4);
      const double fine = noise.Fractal2(u * 48, v * 36, 3, 0.5, 48, 36);
      const double plates = noise.Fractal2(u * 6 + 3, v * 8, 3, 0.5, 6, 8);
      const double furrow = SmoothStep(-0.15, 0.35, ridges);
      const Colour dark{0.15, 0.12, 0.1}, light{0.47, 0.41, 0.34};
      Colour c = Mix(dark, light, Clamp01(furrow * 0.75 + 0.2 + 0.15 * fine + 0.1 * plates));
      const double moss = SmoothStep(0.35, 0.7, noise.Fractal2(u * 4 + 7, v * 4, 3, 0.5, 4, 4));
      c = Mix(c, Colour{0.29, 0.35, 0.2}, moss * 0.4 * (1 - furrow));
      if (y >= kTile) {
        const double down = (y - kTile) / static_cast<double>(H - 1 - kTile);  // 0 .. 1 at the ground
        c = Mix(c, Colour{0.25, 0.3, 0.17}, 0.35 * SmoothStep(0.3, 0.9, down) * (0.5 + 0.5 * moss));
        c = Mix(c, Colour{0.2, 0.16, 0.12}, 0.3 * SmoothStep(0.7, 1.0, down));
        c = Scale(c, 1.0 - 0.55 * std::pow(down, 1.6));
      }
      img.At(x, y) = c;
    }
  }
  return img;
}

Image PaintEndGrain(unsigned long long seed) {
  // The cut face of the stump: growth rings around a dark heart, cracks out from it, and a
  // rim of bark.
  Noise noise(seed);
  const int S = 128;
  Image img(S, S);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const double dx = (x + 0.5) / S * 2 - 1, dy = (y + 0.5) / S * 2 - 1;
      const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
      const double wobble = 0.04 * noise.Fractal2(std::cos(a) * 2 + 5, std::sin(a) * 2 + 5, 3);
      const double rings = 0.5 + 0.5 * std::sin((r + wobble) * 70);
      Colour c = Mix(Colour{0.62, 0.5, 0.36}, Colour{0.5, 0.38, 0.26}, rings * 0.7);
      c = Mix(Colour{0.36, 0.26, 0.18}, c, SmoothStep(0.0, 0.15, r));
      const double crack = std::fabs(noise.Fractal2(a * 3 + 11, r * 2, 2));
      if (crack < 0.03 && r > 0.12 && r < 0.85) c = Scale(c, 0.55);
      if (r > 0.88) c = Mix(c, Colour{0.24, 0.19, 0.14}, SmoothStep(0.88, 0.93, r));
      c = Scale(c, 0.92 + 0.1 * noise.Fractal2(dx * 8, dy * 8, 2));
      img.At(x, y) = c;
    }
  return img;
}

Image PaintStone(unsigned long long seed) {
  Noise noise(seed);
  Image img(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double u = x / 256.0, v = y / 256.0;
      const double base = noise.Fractal2(u * 6, v * 6, 5, 0.55, 6, 6);
      const double grain = noise.Fractal2(u * 40, v * 40, 2, 0.5, 40, 40);
      const double crack = std::fabs(noise.Fractal2(u * 5 + 3, v * 5, 3, 0.5, 5, 5));
      Colour c = Mix(Colour{0.34, 0.33, 0.31}, Colour{0.62, 0.6, 0.56}, Clamp01(0.5 + 0.45 * base + 0.12 * grain));
      c = Scale(c, 1.0 - 0.35 * (1 - SmoothStep(0.0, 0.04, crack)));
      const double lichen = SmoothStep(0.45, 0.75, noise.Fractal2(u * 8 + 11, v * 8 + 5, 3, 0.5, 8, 8));
      c = Mix(c, Colour{0.52, 0.55, 0.33}, lichen * 0.5);
      img.At(x, y) = c;
    }
  }
  return img;
}

Image PaintLeafSprays(unsigned long long seed, int variant) {
  // Four sprays side by side, one in each quarter of u, from the shaded inside of a crown to
  // its sunlit outside: a twig with leaves fanning out, each leaf a little translucent at its
  // edge. Drawn at four times the size and scaled down.
  RandomStream rnd(seed);
  const int factor = 4;
  const double kW = kLeafSprayWidth;
  Image big(512 * factor, 128 * factor, Colour{0.2, 0.3, 0.15, 0.0});
  const Colour twig{0.25, 0.2, 0.13, 1};
  const Colour greens[2][4] = {{{0.15, 0.26, 0.15, 1}, {0.19, 0.32, 0.15, 1}, {0.25, 0.39, 0.18, 1}, {0.35, 0.47, 0.22, 1}},
                               {{0.17, 0.27, 0.13, 1}, {0.22, 0.34, 0.16, 1}, {0.29, 0.42, 0.19, 1}, {0.4, 0.5, 0.24, 1}}};
  for (int spray = 0; spray < 4; ++spray) {
    const double ox = (spray * kW + kW / 2) * factor, oy = 125.0 * factor;
    const double topX = ox + rnd.Range(-20, 20) * factor, topY = 8.0 * factor;
    Line(big, ox, oy, topX, topY, 1.8 * factor, twig);
    const Colour base = greens[variant % 2][spray];
    for (int leaf = 0; leaf < 44; ++leaf) {
      const double t = rnd.Range(0.05, 1.0);
      const double bx = ox + (topX - ox) * t, by = oy + (topY - oy) * t;
      const double side = rnd.Below(2) ? 1 : -1;
      const double angle = -kPi / 2 + side * rnd.Range(0.5, 1.45);
      double length = rnd.Range(18, 30) * factor * (1.1 - 0.4 * t);
      // Each spray keeps to its own quarter: a leaf reaching past it is shortened.
      const double room = side > 0 ? (spray + 1) * kW * factor - 4 * factor - bx : bx - (spray * kW + 4) * factor;
      length = std::min(length, room / std::max(0.2, std::fabs(std::cos(angle))));
      const double lx = bx + std::cos(angle) * length * 0.55, ly = by + std::sin(angle) * length * 0.55;
      const double shade = rnd.Range(-0.1, 0.1);
      Colour c{base.r * (1 + shade), base.g * (1 + shade), base.b * (1 + shade * 0.5), 1};
      if (rnd.Unit() < 0.15) c = Scale(c, 1.2);  // leaves catching the light
      Line(big, bx, by, lx, ly, 0.8 * factor, twig);
      Colour rim = c;
      rim.a = 0.85;
      Ellipse(big, lx, ly, length * 0.5, length * 0.22, angle, rim);
      Ellipse(big, lx, ly, length * 0.42, length * 0.16, angle, c);
    }
  }
  return Finish(big, factor);
}

Image PaintButterflyWings(unsigned long long seed, int variant) {
  // The fore wing fills u 0..0.5, the hind wing u 0.5..1, each with its root at the bottom
  // (v = 1) and its tip at the top; a narrow dark body strip sits near u = 0.5 at the bottom.
  RandomStream rnd(seed);
  const int factor = 4;
  Image big(128 * factor, 64 * factor, Colour{0.1, 0.08, 0.05, 0});
  const Colour base = variant == 0 ? Colour{0.95, 0.55, 0.12, 1} : Colour{0.35, 0.55, 0.95, 1};
  const Colour edge{0.08, 0.06, 0.05, 1};
  const Colour spot = variant == 0 ? Colour{1.0, 0.95, 0.85, 1} : Colour{0.95, 0.9, 0.35, 1};
  const double w = 64.0 * factor, h = 64.0 * factor;
  // Fore wing: a broad rounded triangle; hind wing: a smaller lobe.
  Ellipse(big, w * 0.5, h * 0.52, w * 0.46, h * 0.46, 0.3, edge);
  Ellipse(big, w * 0.5, h * 0.55, w * 0.4, h * 0.4, 0.3, base);
  Ellipse(big, w + w * 0.5, h * 0.58, w * 0.4, h * 0.4, -0.2, edge);
  Ellipse(big, w + w * 0.5, h * 0.6, w * 0.34, h * 0.34, -0.2, base);
  for (int s = 0; s < 6; ++s) {
    Ellipse(big, w * rnd.Range(0.25, 0.75), h * rnd.Range(0.2, 0.5), w * 0.05, h * 0.05, 0, spot);
    Ellipse(big, w * (1 + rnd.Range(0.3, 0.7)), h * rnd.Range(0.35, 0.6), w * 0.04, h * 0.04, 0, edge);
  }
  // Veins from the root.
  for (int v = 0; v < 5; ++v) {
    const double a = -kPi / 2 + (v - 2) * 0.35;
    Line(big, w * 0.5, h, w * 0.5 + std::cos(a) * w * 0.4, h + std::sin(a) * h * 0.85, 0.5 * factor, edge);
  }
  Line(big, w * 0.98, h * 0.9, w * 1.02, h * 0.9, 2.0 * factor, edge);  // the body strip
  return Finish(big, factor);
}

Image PaintFishSkin(unsigned long long seed) {
  // u 0..0.75 runs along the body from tail to head and v round it, from the back (v = 0) to
  // the belly (v = 1). The fins sit in u 0.78..1. Seen through the water from a bank, the fish
  // reads by its contrasts: a near-black spotted back, a silvery flank with a rosy stripe and a
  // pale belly.
  Noise noise(seed);
  const int W = 256, H = 128;
  Image img(W, H, Colour{0.3, 0.35, 0.3, 0});
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double u = (x + 0.5) / W, v = (y + 0.5) / H;
      if (u < 0.76) {
        const double back = 1.0 - v;  // 1 on the back, 0 at the belly
        const double spots = SmoothStep(0.5, 0.62, noise.Fractal2(u * 40, v * 16, 2));
        Colour c = Mix(Colour{0.93, 0.91, 0.84, 1}, Colour{0.66, 0.68, 0.6, 1}, SmoothStep(0.15, 0.45, back));
        c = Mix(c, Colour{0.1, 0.14, 0.12, 1}, SmoothStep(0.55, 0.8, back));
        c = Mix(c, Colour{0.85, 0.45, 0.48, 1}, 0.55 * std::exp(-std::pow((back - 0.45) / 0.07, 2)));
        c = Scale(c, 1.0 - 0.45 * spots * SmoothStep(0.35, 0.6, back));
        const double eye = std::hypot((u - 0.71) * 4, (back - 0.4) * 1.2);
        if (eye < 0.06) c = eye < 0.035 ? Colour{0.02, 0.02, 0.02, 1} : Colour{0.8, 0.7, 0.4, 1};
        img.At(x, y) = c;
      } else if (u > 0.78) {
        const double spread = (u - 0.78) / 0.22;
        const double inside = std::fabs(v - 0.5) < 0.05 + 0.45 * spread ? 1.0 : 0.0;
        const double rays = 0.8 + 0.2 * std::sin(v * 120);
        img.At(x, y) = Colour{0.22 * rays, 0.26 * rays, 0.23 * rays, inside * 0.92};
      }
    }
  }
  img.BleedIntoTransparent();
  return img;
}
