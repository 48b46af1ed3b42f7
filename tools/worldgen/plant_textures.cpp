#include "plant_textures.h"

#include <algorithm>
#include <cmath>

#include "random_stream.h"

namespace {
constexpr double kPi = 3.14159265358979;

// A supersampled drawing surface; shapes are painted with hard coverage, the downscale smooths.
struct Canvas {
  explicit Canvas(int size) : image(size, size, {0, 0, 0, 0}) {}
  Image image;
  void Put(int x, int y, const Colour& c) {
    // Billboards show the texture inset by 7/256 at every edge: nothing is painted beyond it
    // at the sides and the top (the foot may reach the bottom).
    const int inset = image.Width() * 7 / 256;
    if (x < inset || y < inset || x >= image.Width() - inset || y >= image.Height()) return;
    image.At(x, y) = {c.r, c.g, c.b, 1};
  }
  // A stroke from a to b whose width tapers from w0 to w1 (pixels), colour from c0 to c1.
  void Stroke(double ax, double ay, double bx, double by, double w0, double w1, Colour c0, Colour c1) {
    double len = std::hypot(bx - ax, by - ay);
    int steps = std::max(1, static_cast<int>(len * 1.5));
    for (int i = 0; i <= steps; ++i) {
      double t = static_cast<double>(i) / steps;
      Disc(ax + (bx - ax) * t, ay + (by - ay) * t, (w0 + (w1 - w0) * t) / 2, Mix(c0, c1, t));
    }
  }
  void Disc(double cx, double cy, double r, const Colour& c) {
    int x0 = static_cast<int>(std::floor(cx - r)), x1 = static_cast<int>(std::ceil(cx + r));
    int y0 = static_cast<int>(std::floor(cy - r)), y1 = static_cast<int>(std::ceil(cy + r));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) Put(x, y, c);
  }
  // A leafy blob: a disc with a ragged edge, shaded from its lit top-left to a darker bottom.
  void Clump(double cx, double cy, double r, Colour base, RandomStream& rnd, double raggedness) {
    int x0 = static_cast<int>(cx - r * 1.3), x1 = static_cast<int>(cx + r * 1.3);
    int y0 = static_cast<int>(cy - r * 1.3), y1 = static_cast<int>(cy + r * 1.3);
    double phase = rnd.Unit() * 6.28, phase2 = rnd.Unit() * 6.28;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        double a = std::atan2(dy, dx);
        double edge = r * (1 + raggedness * (0.5 * std::sin(a * 7 + phase) + 0.3 * std::sin(a * 13 + phase2)));
        double d = std::hypot(dx, dy);
        if (d > edge) continue;
        double light = 0.75 + 0.35 * (-dx / r * 0.5 - dy / r * 0.8) * 0.5 + 0.15 * (1 - d / edge);
        std::uint64_t h = RandomStream::Mix(static_cast<std::uint64_t>(y) * 9973 + x);
        double speck = ((h >> 40) & 255) / 255.0 - 0.5;
        Put(x, y, Scale(base, std::max(0.3, light + 0.18 * speck)));
      }
  }
};

Image Finish(Canvas& c, int factor) {
  Image out = c.image.Downscaled(factor);
  // A steeper edge: half-covered texels pass even the strictest alpha test (175 of 255 for the
  // kinds drawn with diffuse alpha 0x46), so thin blades do not break up.
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) out.At(x, y).a = Clamp01((out.At(x, y).a - 0.25) * 3);
  out.BleedIntoTransparent(0.5);
  return out;
}

Colour Jitter(RandomStream& rnd, Colour c, double k) {
  return {c.r * (1 + k * (rnd.Unit() - 0.5)), c.g * (1 + k * (rnd.Unit() - 0.5)),
          c.b * (1 + k * (rnd.Unit() - 0.5)), 1};
}

// Blades rising from the bottom edge (y = size) and bending to one side.
void Blades(Canvas& c, RandomStream& rnd, int count, double spreadX, double height, double width,
            Colour root, Colour tip, bool seedHeads) {
  const double s = c.image.Width();
  for (int i = 0; i < count; ++i) {
    double bx = s / 2 + (rnd.Unit() - 0.5) * spreadX * s;
    double hgt = height * s * (0.55 + 0.45 * rnd.Unit());
    double lean = (rnd.Unit() - 0.5) * 0.9 + (bx - s / 2) / s * 0.8;
    // Tips stay clear of the picture's sides, where the quad would cut them.
    lean = std::clamp(lean, (0.05 * s - bx) / hgt, (0.95 * s - bx) / hgt);
    double px = bx, py = s - 2;
    const int parts = 10;
    Colour tc = Jitter(rnd, tip, 0.25);
    for (int k = 1; k <= parts; ++k) {
      double t = static_cast<double>(k) / parts;
      double nx = bx + lean * hgt * t * t, ny = s - 2 - hgt * t;
      c.Stroke(px, py, nx, ny, width * (1.05 - 0.9 * (t - 0.1)), width * (1.05 - 0.9 * t),
               Mix(root, tc, t - 0.1), Mix(root, tc, t));
      px = nx;
      py = ny;
    }
    if (seedHeads && rnd.Unit() < 0.5) c.Stroke(px, py, px + lean * 6, py - s * 0.06, width * 1.6, width * 0.6, {0.55, 0.45, 0.3}, {0.7, 0.6, 0.4});
  }
}

void Trunk(Canvas& c, double baseX, double baseY, double topX, double topY, double w0, double w1,
           Colour bark) {
  c.Stroke(baseX, baseY, topX, topY, w0, w1, Scale(bark, 0.8), bark);
  // A lit stripe on one side.
  c.Stroke(baseX - w0 * 0.2, baseY, topX - w1 * 0.2, topY, w0 * 0.3, w1 * 0.3, Scale(bark, 1.15), Scale(bark, 1.2));
}

// A round crown of clumps around (cx, cy) with radii rx, ry.
void Crown(Canvas& c, RandomStream& rnd, double cx, double cy, double rx, double ry, int clumps,
           double clumpR, Colour leaf) {
  for (int i = 0; i < clumps; ++i) {
    double a = rnd.Unit() * 2 * kPi, d = std::sqrt(rnd.Unit());
    double x = cx + std::cos(a) * rx * d, y = cy + std::sin(a) * ry * d;
    // Clumps low and inside are in shadow.
    double shade = 0.75 + 0.3 * (cy - y) / ry * 0.5 + 0.1 * (1 - d);
    c.Clump(x, y, clumpR * (0.7 + 0.5 * rnd.Unit()), Scale(Jitter(rnd, leaf, 0.2), shade), rnd, 0.25);
  }
}
}  // namespace

const char* BillboardKindName(int kind) {
  static const char* const kNames[10] = {"grass tuft", "reeds",        "fern bush",
                                         "young tree", "broadleaf",    "spruce",
                                         "birch",      "poplar",       "pine",
                                         "willow"};
  return kind >= 0 && kind < 10 ? kNames[kind] : "";
}

Image PaintGrassBlades(unsigned long long seed) {
  RandomStream rnd = RandomStream(seed).Fork("grass5");
  Canvas c(512);
  Blades(c, rnd, 46, 0.36, 0.62, 8, {0.16, 0.28, 0.08}, {0.5, 0.68, 0.24}, false);
  return Finish(c, 2);
}

Image PaintBillboardPlant(int kind, unsigned long long seed) {
  RandomStream rnd = RandomStream(seed).Fork(BillboardKindName(kind));
  const int S = 512;
  Canvas c(S);
  // The plant's foot sits just above the quad's lower texture inset (7/256 of the height).
  const double foot = S * (1 - 12.0 / 256);
  const Colour bark{0.36, 0.27, 0.18}, leaf{0.26, 0.44, 0.16};
  switch (kind) {
    case 0:
      Blades(c, rnd, 90, 0.7, 0.75, 9, {0.18, 0.3, 0.08}, {0.52, 0.66, 0.26}, false);
      break;
    case 1:
      Blades(c, rnd, 60, 0.5, 0.84, 8, {0.25, 0.32, 0.12}, {0.6, 0.62, 0.32}, true);
      break;
    case 2:
      // Fronds arching out from the centre.
      for (int i = 0; i < 16; ++i) {
        double a = kPi * (0.15 + 0.7 * rnd.Unit());
        double len = S * (0.42 + 0.2 * rnd.Unit());
        double px = S / 2.0, py = foot;
        for (int k = 1; k <= 12; ++k) {
          double t = k / 12.0;
          double nx = S / 2.0 - std::cos(a) * len * t, ny = foot - std::sin(a) * len * t + len * 0.3 * t * t;
          c.Stroke(px, py, nx, ny, 7, 5, {0.2, 0.35, 0.1}, {0.3, 0.5, 0.16});
          for (int side = -1; side <= 1; side += 2)
            c.Stroke(nx, ny, nx + side * 34 * (1.1 - t) * std::sin(a), ny - 26 * (1.1 - t), 9, 3,
                     {0.24, 0.42, 0.14}, {0.4, 0.6, 0.22});
          px = nx;
          py = ny;
        }
      }
      break;
    case 3:
      Trunk(c, S / 2.0, foot, S / 2.0 + 4, foot - S * 0.5, 16, 7, bark);
      Crown(c, rnd, S / 2.0, S * 0.42, S * 0.24, S * 0.25, 60, S * 0.06, {0.3, 0.5, 0.18});
      break;
    case 4:
      Trunk(c, S / 2.0, foot, S / 2.0 - 6, foot - S * 0.55, 34, 16, bark);
      c.Stroke(S / 2.0, foot - S * 0.35, S * 0.32, S * 0.38, 12, 5, bark, bark);
      c.Stroke(S / 2.0, foot - S * 0.4, S * 0.68, S * 0.34, 12, 5, bark, bark);
      Crown(c, rnd, S / 2.0, S * 0.40, S * 0.32, S * 0.25, 140, S * 0.07, leaf);
      break;
    case 5:
      // A spruce: tiers of drooping branches narrowing to the top.
      Trunk(c, S / 2.0, foot, S / 2.0, S * 0.05, 20, 4, {0.3, 0.22, 0.15});
      for (int tier = 0; tier < 26; ++tier) {
        double t = tier / 26.0;
        double y = foot - S * 0.08 - t * S * 0.82;
        double half = S * 0.36 * (1 - t) + 6;
        for (int side = -1; side <= 1; side += 2)
          for (int n = 0; n < 3; ++n) {
            double ex = S / 2.0 + side * half * (0.6 + 0.4 * rnd.Unit());
            c.Stroke(S / 2.0, y - 4, ex, y + 10 + 12 * (1 - t), 14 * (1 - t) + 6, 5,
                     {0.1, 0.24, 0.12}, Jitter(rnd, {0.16, 0.34, 0.17}, 0.2));
          }
      }
      break;
    case 6:
      Trunk(c, S / 2.0, foot, S / 2.0 + 10, S * 0.12, 18, 6, {0.86, 0.84, 0.78});
      for (int i = 0; i < 14; ++i) {  // dark bark marks
        double y = foot - rnd.Unit() * S * 0.7;
        c.Stroke(S / 2.0 - 7, y, S / 2.0 + 7, y + 2, 4, 4, {0.2, 0.2, 0.18}, {0.2, 0.2, 0.18});
      }
      Crown(c, rnd, S / 2.0 + 6, S * 0.36, S * 0.26, S * 0.25, 110, S * 0.045, {0.42, 0.6, 0.2});
      break;
    case 7:
      Trunk(c, S / 2.0, foot, S / 2.0, S * 0.1, 22, 6, bark);
      Crown(c, rnd, S / 2.0, S * 0.42, S * 0.15, S * 0.3, 120, S * 0.05, {0.3, 0.48, 0.17});
      break;
    case 8:
      // A pine: a long bare trunk and a flat, broken crown.
      Trunk(c, S / 2.0, foot, S / 2.0 - 10, S * 0.25, 24, 10, {0.5, 0.3, 0.18});
      for (int i = 0; i < 5; ++i) {
        double cx = S / 2.0 + (rnd.Unit() - 0.5) * S * 0.45, cy = S * (0.16 + 0.14 * rnd.Unit());
        c.Stroke(S / 2.0 - 8, S * 0.3, cx, cy + 10, 9, 4, {0.45, 0.28, 0.17}, {0.45, 0.28, 0.17});
        Crown(c, rnd, cx, cy, S * 0.13, S * 0.06, 22, S * 0.035, {0.15, 0.3, 0.15});
      }
      break;
    case 9:
    default:
      // A willow: a short trunk with a crown of hanging strands.
      Trunk(c, S / 2.0, foot, S / 2.0 + 8, foot - S * 0.45, 30, 14, {0.34, 0.3, 0.22});
      Crown(c, rnd, S / 2.0, S * 0.3, S * 0.34, S * 0.16, 60, S * 0.05, {0.42, 0.56, 0.22});
      for (int i = 0; i < 120; ++i) {
        double x = S / 2.0 + (rnd.Unit() - 0.5) * S * 0.78;
        double top = S * 0.3 + (rnd.Unit() - 0.5) * S * 0.2;
        double len = S * (0.25 + 0.3 * rnd.Unit()) * (1 - std::fabs(x - S / 2.0) / S);
        c.Stroke(x, top, x + (rnd.Unit() - 0.5) * 10, top + len, 7, 3, {0.38, 0.52, 0.2},
                 Jitter(rnd, {0.5, 0.64, 0.26}, 0.2));
      }
      break;
  }
  return Finish(c, 2);
}
