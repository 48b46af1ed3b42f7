#include "plant_textures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "random_stream.h"

namespace {
constexpr double kPi = 3.14159265358979;

// The plants' greens: a family from blue-green to yellow-green, none of them lime (saturation
// below about half).
const Colour kShadowGreen{0.15, 0.24, 0.17}, kDeepGreen{0.2, 0.31, 0.19},
    kLeafGreen{0.3, 0.42, 0.21}, kYellowGreen{0.45, 0.52, 0.27}, kSunGreen{0.58, 0.63, 0.38},
    kBlueGreen{0.24, 0.36, 0.3};

// A supersampled drawing surface: shapes are given in logical units (a 512-unit square) and
// painted with hard coverage at `zoom` texels a unit; the downscale smooths them.
struct Canvas {
  Canvas(int size, double zoom) : image(size, size, {0, 0, 0, 0}), zoom(zoom) {}
  Image image;
  double zoom;
  double Size() const { return image.Width() / zoom; }
  void Put(int x, int y, const Colour& c) {
    // Billboards show the texture inset by 7/256 at every edge: nothing is painted beyond it
    // at the sides and the top (the foot may reach the bottom).
    const int inset = image.Width() * 7 / 256;
    if (x < inset || y < inset || x >= image.Width() - inset || y >= image.Height()) return;
    image.BlendOver(x, y, {c.r, c.g, c.b, 1}, c.a);
  }
  // A stroke from a to b whose width tapers from w0 to w1, colour from c0 to c1.
  void Stroke(double ax, double ay, double bx, double by, double w0, double w1, Colour c0,
              Colour c1) {
    double len = std::hypot(bx - ax, by - ay) * zoom;
    int steps = std::max(1, static_cast<int>(len * 1.5));
    for (int i = 0; i <= steps; ++i) {
      double t = static_cast<double>(i) / steps;
      Disc(ax + (bx - ax) * t, ay + (by - ay) * t, (w0 + (w1 - w0) * t) / 2, Mix(c0, c1, t));
    }
  }
  void Disc(double cx, double cy, double r, const Colour& c) {
    cx *= zoom, cy *= zoom, r *= zoom;
    int x0 = static_cast<int>(std::floor(cx - r)), x1 = static_cast<int>(std::ceil(cx + r));
    int y0 = static_cast<int>(std::floor(cy - r)), y1 = static_cast<int>(std::ceil(cy + r));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) Put(x, y, c);
  }
  // A pointed leaf from its stalk end (x, y) along `angle`, lighter along the midrib.
  void Leaf(double x, double y, double length, double width, double angle, const Colour& c) {
    const double ca = std::cos(angle), sa = std::sin(angle);
    const double px = x * zoom, py = y * zoom, len = length * zoom, half = width * zoom / 2;
    const double reach = len + half + 1;
    for (int yy = static_cast<int>(py - reach); yy <= static_cast<int>(py + reach); ++yy)
      for (int xx = static_cast<int>(px - reach); xx <= static_cast<int>(px + reach); ++xx) {
        const double dx = xx + 0.5 - px, dy = yy + 0.5 - py;
        const double u = (dx * ca + dy * sa) / len, v = (-dx * sa + dy * ca) / half;
        if (u < 0 || u > 1) continue;
        const double outline = std::sin(kPi * std::pow(u, 0.8));  // widest a little past the stalk
        if (std::fabs(v) > outline) continue;
        const double rib =
            1.0 + 0.1 * (1 - std::fabs(v) / std::max(outline, 1e-3)) - 0.12 * std::fabs(v);
        Put(xx, yy, {c.r * rib, c.g * rib, c.b * rib, c.a});
      }
  }
  // A leafy mass: a rounded disc shaded from its lit top to a darker underside, its edge
  // broken by leaves standing out of it (lighter on the upper side).
  void Clump(double cx, double cy, double r, Colour base, RandomStream& rnd, double leafSize) {
    const double zx = cx * zoom, zy = cy * zoom, zr = r * zoom;
    for (int y = static_cast<int>(zy - zr) - 1; y <= static_cast<int>(zy + zr) + 1; ++y)
      for (int x = static_cast<int>(zx - zr) - 1; x <= static_cast<int>(zx + zr) + 1; ++x) {
        const double dx = (x + 0.5 - zx) / zr, dy = (y + 0.5 - zy) / zr;
        const double d = std::hypot(dx, dy);
        if (d > 0.68) continue;
        std::uint64_t h = RandomStream::Mix(static_cast<std::uint64_t>(y) * 9973 + x);
        const double speck = ((h >> 40) & 255) / 255.0 - 0.5;
        const double light = 0.72 + 0.22 * (-dy * 0.8 + dx * 0.3) + 0.12 * speck;
        Put(x, y, Scale(base, std::max(0.35, light)));
      }
    // Leaves set in the mass's rim and pointing out of it, so its outline is a fringe of
    // leaf tips instead of a circle; then a few on its face.
    const int rim = static_cast<int>(14 + 10 * r / leafSize);
    for (int i = 0; i < rim + rim / 2; ++i) {
      const bool onFace = i >= rim;
      const double a = rnd.Unit() * 2 * kPi;
      const double d = r * (onFace ? 0.5 * rnd.Unit() : 0.45 + 0.2 * rnd.Unit());
      const double up = -std::sin(a);  // 1 at the clump's top
      const Colour c = Scale(Mix(base, kSunGreen, 0.3 * std::max(0.0, up) * rnd.Unit()),
                             0.82 + 0.22 * up + 0.16 * (rnd.Unit() - 0.5));
      Leaf(cx + std::cos(a) * d, cy + std::sin(a) * d, leafSize * (0.7 + 0.5 * rnd.Unit()),
           leafSize * 0.42, a + (rnd.Unit() - 0.5) * 1.1, c);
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
          c.b * (1 + k * (rnd.Unit() - 0.5)), c.a};
}

// One of the family of greens, picked by a roll in 0..1 (blue-green to yellow-green).
Colour GreenOf(double roll) {
  const Colour stops[4] = {kBlueGreen, kDeepGreen, kLeafGreen, kYellowGreen};
  const double t = Clamp01(roll) * 2.999;
  const int i = static_cast<int>(t);
  return Mix(stops[i], stops[i + 1], t - i);
}

// Blades rising from the bottom edge and bending to one side.
void Blades(Canvas& c, RandomStream& rnd, int count, double spreadX, double height, double width,
            Colour root, Colour tip, bool seedHeads) {
  const double s = c.Size();
  for (int i = 0; i < count; ++i) {
    double bx = s / 2 + (rnd.Unit() - 0.5) * spreadX * s;
    double hgt = height * s * (0.55 + 0.45 * rnd.Unit());
    double lean = (rnd.Unit() - 0.5) * 0.9 + (bx - s / 2) / s * 0.8;
    // Tips stay clear of the picture's sides, where the quad would cut them.
    lean = std::clamp(lean, (0.05 * s - bx) / hgt, (0.95 * s - bx) / hgt);
    double px = bx, py = s - 2;
    const int parts = 10;
    // Blades behind are darker; each takes its own green of the family.
    const double depth = rnd.Unit();
    Colour tc =
        Scale(Mix(Jitter(rnd, tip, 0.2), GreenOf(0.4 + 0.6 * rnd.Unit()), 0.25), 0.9 + 0.2 * depth);
    Colour rc = Scale(root, 0.9 + 0.2 * depth);
    for (int k = 1; k <= parts; ++k) {
      double t = static_cast<double>(k) / parts;
      double nx = bx + lean * hgt * t * t, ny = s - 2 - hgt * t;
      c.Stroke(px, py, nx, ny, width * (1.05 - 0.9 * (t - 0.1)), width * (1.05 - 0.9 * t),
               Mix(rc, tc, t - 0.1), Mix(rc, tc, t));
      px = nx;
      py = ny;
    }
    if (seedHeads && rnd.Unit() < 0.5)
      c.Stroke(px, py, px + lean * 6, py - s * 0.06, width * 1.6, width * 0.6,
               {0.55, 0.47, 0.33, 1}, {0.68, 0.6, 0.44, 1});
  }
}

void Trunk(Canvas& c, double baseX, double baseY, double topX, double topY, double w0, double w1,
           Colour bark, RandomStream& rnd) {
  c.Stroke(baseX, baseY, topX, topY, w0, w1, Scale(bark, 0.7), bark);
  // Bark furrows: thin darker and lighter streaks running up the trunk.
  for (int i = 0; i < 9; ++i) {
    const double across = rnd.Range(-0.38, 0.38), from = rnd.Range(0.0, 0.6),
                 to = from + rnd.Range(0.15, 0.4);
    const double k = rnd.Unit() < 0.6 ? rnd.Range(0.55, 0.75) : rnd.Range(1.1, 1.25);
    auto at = [&](double t, double& x, double& y) {
      x = baseX + (topX - baseX) * t + across * (w0 + (w1 - w0) * t);
      y = baseY + (topY - baseY) * t;
    };
    double x0, y0, x1, y1;
    at(from, x0, y0);
    at(std::min(1.0, to), x1, y1);
    c.Stroke(x0, y0, x1, y1, w0 * 0.1, w1 * 0.1, Scale(bark, 0.7 * k), Scale(bark, k));
  }
  // A lit stripe on the sun's side, and a flare into the ground.
  c.Stroke(baseX + w0 * 0.2, baseY, topX + w1 * 0.2, topY, w0 * 0.3, w1 * 0.3, Scale(bark, 1.1),
           Scale(bark, 1.25));
  c.Stroke(baseX - w0 * 0.45, baseY, baseX, baseY - w0 * 1.1, w0 * 0.45, w0 * 0.6, Scale(bark, 0.6),
           Scale(bark, 0.7));
  c.Stroke(baseX + w0 * 0.45, baseY, baseX, baseY - w0 * 1.1, w0 * 0.45, w0 * 0.6,
           Scale(bark, 0.65), Scale(bark, 0.75));
}

// A crown of leafy clumps around (cx, cy) with radii rx, ry: the clumps inside and below are
// drawn first and darker, the outer ones toward the sun (up and to the right) last and lighter.
void Crown(Canvas& c, RandomStream& rnd, double cx, double cy, double rx, double ry, int clumps,
           double clumpR, Colour leaf) {
  struct Spot {
    double x, y, r, light;
  };
  std::vector<Spot> spots;
  for (int i = 0; i < clumps; ++i) {
    double a = rnd.Unit() * 2 * kPi, d = std::sqrt(rnd.Unit());
    double x = cx + std::cos(a) * rx * d, y = cy + std::sin(a) * ry * d;
    const double sun = (0.35 * std::cos(a) - std::sin(a)) * d;  // toward the upper right
    spots.push_back({x, y, clumpR * (0.7 + 0.5 * rnd.Unit()), 0.5 * d + 0.35 * sun});
  }
  std::stable_sort(spots.begin(), spots.end(),
                   [](const Spot& a, const Spot& b) { return a.light < b.light; });
  for (const Spot& s : spots) {
    Colour base = Mix(Jitter(rnd, leaf, 0.15), GreenOf(rnd.Unit()), 0.3);
    base = Scale(base, 0.7 + 0.5 * Clamp01(s.light + 0.3));
    if (s.light > 0.55) base = Mix(base, kSunGreen, 0.3 * (s.light - 0.55));
    c.Clump(s.x, s.y, s.r, base, rnd, clumpR * 0.42);
  }
}

// A willow's hanging strands: thin stems set with narrow leaves that shrink to the tip, in
// several greens, the strands behind darker than those in front.
void WillowStrands(Canvas& c, RandomStream& rnd, double cx, double top, double halfWidth,
                   int count) {
  const double s = c.Size();
  struct Strand {
    double x, y, len, depth, green;
  };
  std::vector<Strand> strands;
  for (int i = 0; i < count; ++i) {
    const double u = rnd.Unit() * 2 - 1;
    const double x = cx + u * halfWidth;
    const double y = top + std::pow(std::fabs(u), 1.8) * s * 0.16 + (rnd.Unit() - 0.5) * s * 0.06;
    const double len = s * (0.3 + 0.28 * rnd.Unit()) * (1 - 0.45 * std::fabs(u));
    strands.push_back({x, y, std::min(len, s * 0.97 - y), rnd.Unit(), rnd.Unit()});
  }
  std::stable_sort(strands.begin(), strands.end(),
                   [](const Strand& a, const Strand& b) { return a.depth < b.depth; });
  for (const Strand& st : strands) {
    const double drift = (st.x - cx) / halfWidth * s * 0.04 + (rnd.Unit() - 0.5) * s * 0.02;
    const Colour green = Scale(Mix(GreenOf(0.35 + 0.65 * st.green), kSunGreen, 0.2 * st.depth),
                               0.66 + 0.4 * st.depth);
    const int steps = static_cast<int>(st.len / 5);
    double px = st.x, py = st.y;
    for (int k = 1; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      const double nx = st.x + drift * std::sin(t * kPi * 0.5), ny = st.y + st.len * t;
      c.Stroke(px, py, nx, ny, 1.6 * (1 - 0.6 * t), 1.6 * (1 - 0.6 * (t + 1.0 / steps)),
               Scale(green, 0.75), Scale(green, 0.8));
      // Leaves either side, pointing down and out, smaller toward the tip; the lowest fade.
      const double size = 11 * (1.05 - 0.55 * t) * (0.85 + 0.3 * rnd.Unit());
      const double side = k % 2 ? 1 : -1;
      Colour lc = Scale(Jitter(rnd, green, 0.16), 0.92 + 0.16 * (1 - t));
      lc.a = t > 0.85 ? 1 - (t - 0.85) * 3 : 1;
      c.Leaf(nx, ny, size, size * 0.32, kPi / 2 - side * (0.45 + 0.25 * rnd.Unit()), lc);
      px = nx;
      py = ny;
    }
  }
}
}  // namespace

const char* BillboardKindName(int kind) {
  static const char* const kNames[10] = {"grass tuft", "reeds",  "fern bush", "young tree",
                                         "broadleaf",  "spruce", "birch",     "poplar",
                                         "pine",       "willow"};
  return kind >= 0 && kind < 10 ? kNames[kind] : "";
}

Image PaintGrassBlades(unsigned long long seed) {
  RandomStream rnd = RandomStream(seed).Fork("grass5");
  Canvas c(512, 1.0);
  // The grass shader lights the blades at 0.6 to 0.9: the texture is painted brighter for it.
  Blades(c, rnd, 70, 0.4, 0.62, 7, {0.27, 0.38, 0.18, 1}, {0.56, 0.67, 0.32, 1}, false);
  return Finish(c, 2);
}

namespace {
Image PaintPlant(int kind, unsigned long long seed) {
  RandomStream rnd = RandomStream(seed).Fork(BillboardKindName(kind));
  // Drawn in a 512-unit square at two texels a unit, then halved: 512 x 512 texels.
  const double S = 512;
  Canvas c(1024, 2.0);
  // The plant's foot sits just above the quad's lower texture inset (7/256 of the height).
  const double foot = S * (1 - 12.0 / 256);
  const Colour bark{0.36, 0.29, 0.21, 1};
  switch (kind) {
    case 0:
      Blades(c, rnd, 110, 0.7, 0.75, 8, {0.28, 0.36, 0.2, 1}, {0.56, 0.64, 0.35, 1}, false);
      break;
    case 1:
      Blades(c, rnd, 70, 0.5, 0.84, 7, {0.27, 0.32, 0.16, 1}, {0.56, 0.57, 0.36, 1}, true);
      break;
    case 2:
      // Fronds arching out from the centre, with paired leaflets.
      for (int i = 0; i < 16; ++i) {
        double a = kPi * (0.15 + 0.7 * rnd.Unit());
        double len = S * (0.42 + 0.2 * rnd.Unit());
        const Colour frond = Scale(GreenOf(0.2 + 0.6 * rnd.Unit()), 0.85 + 0.3 * rnd.Unit());
        double px = S / 2.0, py = foot;
        for (int k = 1; k <= 12; ++k) {
          double t = k / 12.0;
          double nx = S / 2.0 - std::cos(a) * len * t,
                 ny = foot - std::sin(a) * len * t + len * 0.3 * t * t;
          c.Stroke(px, py, nx, ny, 7, 5, Scale(frond, 0.7), Scale(frond, 0.85));
          for (int side = -1; side <= 1; side += 2)
            c.Stroke(nx, ny, nx + side * 34 * (1.1 - t) * std::sin(a), ny - 26 * (1.1 - t), 9, 3,
                     Scale(frond, 0.85), Scale(Mix(frond, kSunGreen, 0.3), 1.05));
          px = nx;
          py = ny;
        }
      }
      break;
    case 3:
      Trunk(c, S / 2.0, foot, S / 2.0 + 4, foot - S * 0.5, 16, 7, bark, rnd);
      Crown(c, rnd, S / 2.0, S * 0.42, S * 0.24, S * 0.25, 60, S * 0.06, kLeafGreen);
      break;
    case 4:
      Trunk(c, S / 2.0, foot, S / 2.0 - 6, foot - S * 0.55, 34, 16, bark, rnd);
      c.Stroke(S / 2.0, foot - S * 0.35, S * 0.32, S * 0.38, 12, 5, bark, bark);
      c.Stroke(S / 2.0, foot - S * 0.4, S * 0.68, S * 0.34, 12, 5, bark, bark);
      Crown(c, rnd, S / 2.0, S * 0.40, S * 0.32, S * 0.25, 140, S * 0.07, kDeepGreen);
      break;
    case 5:
      // A spruce: tiers of drooping branches narrowing to the top.
      Trunk(c, S / 2.0, foot, S / 2.0, S * 0.05, 20, 4, {0.3, 0.23, 0.17, 1}, rnd);
      for (int tier = 0; tier < 26; ++tier) {
        double t = tier / 26.0;
        double y = foot - S * 0.08 - t * S * 0.82;
        double half = S * 0.36 * (1 - t) + 6;
        for (int side = -1; side <= 1; side += 2)
          for (int n = 0; n < 3; ++n) {
            double ex = S / 2.0 + side * half * (0.6 + 0.4 * rnd.Unit());
            const double lit = side > 0 ? 1.1 : 0.9;
            c.Stroke(S / 2.0, y - 4, ex, y + 10 + 12 * (1 - t), 14 * (1 - t) + 6, 5,
                     {0.11, 0.2, 0.15, 1}, Scale(Jitter(rnd, {0.17, 0.3, 0.22, 1}, 0.2), lit));
          }
      }
      break;
    case 6:
      Trunk(c, S / 2.0, foot, S / 2.0 + 8, S * 0.24, 18, 7, {0.84, 0.82, 0.77, 1}, rnd);
      for (int i = 0; i < 14; ++i) {  // dark bark marks
        double y = foot - rnd.Unit() * S * 0.7;
        c.Stroke(S / 2.0 - 7, y, S / 2.0 + 7, y + 2, 4, 4, {0.2, 0.2, 0.18, 1},
                 {0.2, 0.2, 0.18, 1});
      }
      Crown(c, rnd, S / 2.0 + 6, S * 0.36, S * 0.26, S * 0.25, 110, S * 0.045, kYellowGreen);
      break;
    case 7:
      Trunk(c, S / 2.0, foot, S / 2.0, S * 0.1, 22, 6, bark, rnd);
      Crown(c, rnd, S / 2.0, S * 0.42, S * 0.15, S * 0.3, 120, S * 0.05, kLeafGreen);
      break;
    case 8:
      // A pine: a long bare trunk and a flat, broken crown.
      Trunk(c, S / 2.0, foot, S / 2.0 - 10, S * 0.25, 24, 10, {0.48, 0.32, 0.22, 1}, rnd);
      for (int i = 0; i < 5; ++i) {
        double cx = S / 2.0 + (rnd.Unit() - 0.5) * S * 0.45, cy = S * (0.16 + 0.14 * rnd.Unit());
        c.Stroke(S / 2.0 - 8, S * 0.3, cx, cy + 10, 9, 4, {0.44, 0.3, 0.2, 1}, {0.44, 0.3, 0.2, 1});
        Crown(c, rnd, cx, cy, S * 0.13, S * 0.06, 22, S * 0.035, kShadowGreen);
      }
      break;
    case 9:
    default:
      // A willow: a short trunk, a dome of foliage and a curtain of hanging strands.
      Trunk(c, S / 2.0, foot, S / 2.0 + 8, foot - S * 0.45, 30, 14, {0.34, 0.3, 0.24, 1}, rnd);
      WillowStrands(c, rnd, S / 2.0, S * 0.3, S * 0.36, 70);
      Crown(c, rnd, S / 2.0, S * 0.27, S * 0.34, S * 0.09, 70, S * 0.034, kLeafGreen);
      WillowStrands(c, rnd, S / 2.0, S * 0.26, S * 0.38, 90);
      break;
  }
  return Finish(c, 2);
}
}  // namespace

Image PaintBillboardPlant(int kind, unsigned long long seed) {
  // The pack, the loading picture and the program's bitmaps show the same plants: each is
  // painted once a run.
  static std::map<std::pair<int, unsigned long long>, Image> painted;
  auto it = painted.find({kind, seed});
  if (it == painted.end())
    it = painted.emplace(std::make_pair(kind, seed), PaintPlant(kind, seed)).first;
  return it->second;
}
