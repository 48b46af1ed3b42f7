#include "river_bed_texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "noise.h"
#include "random_stream.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

struct BedStyle {
  Colour sand, silt, hollow;    // the fine bed: drifts of sand, grey silt, dark deep hollows
  double hollowShare;           // how much of the bed lies in the dark hollows
  double minRadius, maxRadius;  // pebble radii in texels of a 512 tile
  double sizeFalloff;           // the number of stones of radius r goes as r^-sizeFalloff
  double cover;      // stone area laid, as a share of the tile, where the gravel is dense
  double sandShare;  // how much of the bed is bare sand with few stones
  double wet;        // 0 under water (soft light), 1 wet in the air (glints)
  double moss;       // green on the stones' tops
  unsigned long long salt;
};

// Stone colours of a mixed mountain catchment: granite greys, buff sandstone, dark slate, rusty
// iron-stained stones, pale quartz, greenish schist and blue-grey limestone, in those shares.
Colour StoneColour(RandomStream& rnd) {
  struct Kind {
    double share;
    Colour colour;
  };
  static const Kind kKinds[] = {{0.28, {0.56, 0.55, 0.52}}, {0.2, {0.63, 0.56, 0.43}},
                                {0.15, {0.3, 0.31, 0.31}},  {0.1, {0.56, 0.4, 0.3}},
                                {0.08, {0.8, 0.78, 0.72}},  {0.11, {0.44, 0.48, 0.4}},
                                {0.08, {0.47, 0.5, 0.54}}};
  double pick = rnd.Unit();
  Colour c = kKinds[0].colour;
  for (const Kind& k : kKinds) {
    c = k.colour;
    if ((pick -= k.share) < 0) break;
  }
  // No two stones of a kind quite alike: value and a little hue drift.
  c = Scale(c, 0.82 + 0.34 * rnd.Unit());
  // Worn and filmed, they are muted: a quarter of the way to their own grey.
  const double grey = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
  c = Mix(c, {grey, grey, grey}, 0.25);
  const double warm = (rnd.Unit() - 0.5) * 0.06;
  c.r = Clamp01(c.r + warm);
  c.b = Clamp01(c.b - warm);
  return c;
}

struct Pebble {
  double x, y, r;
  double aspect, turn;
  double lobe2, lobe3, phase2, phase3;  // a wobble of the outline, so stones are not ellipses
  Colour colour;
  bool vein;
};

// Radii from a steep power law between the style's bounds: mostly small stones, few cobbles.
double PebbleRadius(RandomStream& rnd, const BedStyle& st) {
  const double a = st.sizeFalloff - 1;  // the number density r^-(a+1) gives this cumulative form
  const double lo = std::pow(st.minRadius, -a), hi = std::pow(st.maxRadius, -a);
  return std::pow(lo - rnd.Unit() * (lo - hi), -1.0 / a);
}

Image PaintBed(int size, unsigned long long seed, const BedStyle& st) {
  const double px = size / 512.0;  // the style's sizes are for a 512 tile
  Noise noise(seed * 977 + st.salt);
  RandomStream rnd = RandomStream(seed ^ st.salt).Fork("stream bed");
  Image img(size, size);
  // Fields over the tile, all periodic so the tile wraps: where the gravel lies thick, where the
  // dark hollows are, and a warp that bends both so no field shows its lattice.
  std::vector<double> gravel(static_cast<std::size_t>(size) * size), hollow(gravel.size());
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
      const double wu = 0.35 * noise.Fractal2(u * 3 + 5, v * 3, 3, 0.5, 3, 3);
      const double wv = 0.35 * noise.Fractal2(u * 3, v * 3 + 9, 3, 0.5, 3, 3);
      const double g = noise.Fractal2((u + wu) * 4 + 13, (v + wv) * 4, 4, 0.6, 4, 4);
      const double h = noise.Fractal2((u - wv) * 2 + 29, (v + wu) * 2 + 7, 3, 0.5, 2, 2);
      const std::size_t i = static_cast<std::size_t>(y) * size + x;
      gravel[i] = SmoothStep(-0.6 + 0.9 * st.sandShare, 0.1 + 0.9 * st.sandShare, g);
      hollow[i] = SmoothStep(0.55 - st.hollowShare, 0.85 - st.hollowShare, h);
      // The fine bed: sand in the open, silt where gravel gathers, faint ripple marks.
      const double drift = noise.Fractal2(u * 8 + 3, v * 8 + 1, 4, 0.55, 8, 8);
      Colour c = Mix(st.sand, st.silt, Clamp01(0.35 + 0.5 * gravel[i] + 0.4 * drift));
      const double ripple =
          std::sin((v + 0.04 * noise.Fractal2(u * 4, v * 4 + 17, 2, 0.5, 4, 4)) * kTwoPi * 40 +
                   u * kTwoPi * 3);
      c = Scale(c, 1.0 + 0.04 * ripple * (1 - gravel[i]));
      const double grain = noise.Fractal2(u * 128, v * 128, 2, 0.5, 128, 128);
      c = Scale(c, 1.0 + 0.12 * grain);
      img.At(x, y) = c;
    }
  auto at = [&](const std::vector<double>& f, double x, double y) {
    const int ix = ((static_cast<int>(std::floor(x)) % size) + size) % size;
    const int iy = ((static_cast<int>(std::floor(y)) % size) + size) % size;
    return f[static_cast<std::size_t>(iy) * size + ix];
  };

  // Stones are laid until their area reaches the cover asked for, each kept with the chance the
  // gravel field gives at its place (cobbles lie in the sand too, a little more often).
  std::vector<Pebble> pebbles;
  double laid = 0;
  const double target = st.cover * size * size;
  while (laid < target && pebbles.size() < 400000) {
    Pebble p;
    p.x = rnd.Unit() * size;
    p.y = rnd.Unit() * size;
    p.r = PebbleRadius(rnd, st) * px;
    const double keep = std::pow(at(gravel, p.x, p.y), p.r > 5 * px ? 0.5 : 1.0);
    const double chance = rnd.Unit();
    p.aspect = 0.5 + 0.45 * rnd.Unit();
    p.turn = rnd.Unit() * kTwoPi;
    p.lobe2 = 0.1 * rnd.Unit();
    p.lobe3 = 0.08 * rnd.Unit();
    p.phase2 = rnd.Unit() * kTwoPi;
    p.phase3 = rnd.Unit() * kTwoPi;
    p.colour = StoneColour(rnd);
    p.vein = rnd.Unit() < 0.12;
    laid +=
        kTwoPi / 2 * p.r * p.r * p.aspect;  // counted whether kept or not: cover is per dense area
    if (chance < keep) pebbles.push_back(p);
  }
  // Small stones first: the cobbles lie on the gravel, not under it.
  std::stable_sort(pebbles.begin(), pebbles.end(),
                   [](const Pebble& a, const Pebble& b) { return a.r < b.r; });

  // Light from one side of the tile and mostly from above; under water it is soft and even.
  const double lx = -0.35, ly = -0.4, lz = 0.85;
  for (const Pebble& p : pebbles) {
    const double ca = std::cos(p.turn), sa = std::sin(p.turn);
    const int ir = static_cast<int>(p.r * 1.5) + 2;
    const double shadowX = 0.18 * p.r + 0.6 * px,
                 shadowY = 0.2 * p.r + 0.6 * px;  // away from the light
    for (int dy = -ir; dy <= ir; ++dy)
      for (int dx = -ir; dx <= ir; ++dx) {
        auto shape = [&](double ox, double oy, double* ex, double* ey, double* edge) {
          const double rx = ox * ca + oy * sa, ry = (-ox * sa + oy * ca) / p.aspect;
          const double ang = std::atan2(ry, rx);
          *edge = p.r * (1 + p.lobe2 * std::cos(2 * ang + p.phase2) +
                         p.lobe3 * std::cos(3 * ang + p.phase3));
          *ex = rx / *edge;
          *ey = ry / *edge;
          return std::hypot(*ex, *ey);
        };
        double ex, ey, edge;
        const double d = shape(dx + 0.5 - (p.x - std::floor(p.x)),
                               dy + 0.5 - (p.y - std::floor(p.y)), &ex, &ey, &edge);
        const int ix = ((static_cast<int>(p.x) + dx) % size + size) % size;
        const int iy = ((static_cast<int>(p.y) + dy) % size + size) % size;
        if (d >= 1.0) {
          // The soft shadow it casts and the dark seam where it sits in the bed.
          double sx, sy, se;
          const double ds = shape(dx + 0.5 - (p.x - std::floor(p.x)) - shadowX,
                                  dy + 0.5 - (p.y - std::floor(p.y)) - shadowY, &sx, &sy, &se);
          const double soft = 0.25 + 1.5 / std::max(1.0, edge);
          const double k = 0.32 * SmoothStep(1.0 + soft, 1.0, ds);
          if (k > 0) img.Paint(ix, iy, Scale(img.At(ix, iy), 0.45), k);
          continue;
        }
        // A flattened dome, lit from above and one side: brightest a little off its middle, not
        // at its rim, and darker where it rounds down into the bed.
        const double rx = ex * ca - ey * p.aspect * sa,
                     ry = ex * sa + ey * p.aspect * ca;  // back to tile axes
        const double h = std::sqrt(std::max(0.0, 1 - d * d));
        const double nx = 0.55 * rx, ny = 0.55 * ry, nz = h + 0.15;
        const double nl = (nx * lx + ny * ly + nz * lz) / std::sqrt(nx * nx + ny * ny + nz * nz);
        double light = 0.62 + 0.42 * std::max(0.0, nl);
        light *= 0.88 + 0.12 * SmoothStep(1.0, 0.55, d) + 0.0 * st.wet;
        Colour c = p.colour;
        // Mottled grain inside the stone.
        const double mott = noise.Value2((p.x + dx) * 0.9 / px + p.r * 7.3, (p.y + dy) * 0.9 / px);
        c = Scale(c, light * (1 + 0.08 * mott));
        if (p.vein) {
          const double across = std::fabs(ry * 0.8 + rx * 0.5 - 0.15 * std::sin(p.phase2));
          c = Mix(c, {0.8, 0.79, 0.74}, 0.45 * SmoothStep(0.14, 0.07, across));
        }
        if (st.moss > 0) {
          const double top =
              SmoothStep(0.2, 0.9, h) *
              SmoothStep(0.1, 0.5,
                         noise.Value2((p.x + dx) * 0.15 / px, (p.y + dy) * 0.15 / px + 31));
          c = Mix(c, {0.3, 0.4, 0.16}, st.moss * top * SmoothStep(4 * px, 10 * px, p.r));
        }
        if (st.wet > 0) {
          // A wet stone's glint, toward the light on its crown.
          const double glint = SmoothStep(0.9, 0.99, nl) * SmoothStep(3 * px, 8 * px, p.r);
          c = Mix(c, {0.92, 0.94, 0.95}, st.wet * 0.45 * glint);
        }
        img.Paint(ix, iy, c, Clamp01((1.0 - d) * edge + 0.15));
      }
  }

  // Over the stones: a film of silt where the current is slack, green-brown algae in patches, and
  // the hollows darker and greener, so the deep parts read through the water.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
      const std::size_t i = static_cast<std::size_t>(y) * size + x;
      Colour& c = img.At(x, y);
      const double film =
          SmoothStep(-0.1, 0.6, noise.Fractal2(u * 6 + 41, v * 6 + 3, 3, 0.5, 6, 6));
      c = Mix(c, st.silt, 0.22 * film);
      const double algae =
          SmoothStep(0.0, 0.5, noise.Fractal2(u * 5 + 61, v * 5 + 19, 4, 0.55, 5, 5));
      c = Mix(c, {0.32, 0.36, 0.2}, 0.28 * algae);
      c = Mix(c, st.hollow, 0.62 * hollow[i]);
      // Value over the whole tile, one and two repeats, so the repeat does not show.
      const double low = noise.Fractal2(u * 2 + 71, v * 2 + 37, 2, 0.5, 2, 2);
      c = Scale(c, 1.0 + 0.1 * low);
      c.a = 1;
    }
  return img;
}
}  // namespace

Image PaintRiverBed(int size, unsigned long long seed) {
  BedStyle st;
  st.sand = {0.66, 0.59, 0.44};
  st.silt = {0.45, 0.43, 0.36};
  st.hollow = {0.2, 0.24, 0.2};
  st.hollowShare = 0.3;
  st.minRadius = 1.1;
  st.maxRadius = 13;
  st.sizeFalloff = 3.2;
  st.cover = 1.15;
  st.sandShare = 0.25;
  st.wet = 0;
  st.moss = 0;
  st.salt = 0x6265;
  return PaintBed(size, seed, st);
}

Image PaintWetStones(int size, unsigned long long seed) {
  BedStyle st;
  st.sand = {0.5, 0.47, 0.38};
  st.silt = {0.34, 0.35, 0.31};
  st.hollow = {0.18, 0.22, 0.2};
  st.hollowShare = 0.15;
  st.minRadius = 1.5;
  st.maxRadius = 24;
  st.sizeFalloff = 2.7;
  st.cover = 1.4;
  st.sandShare = 0.05;
  st.wet = 1;
  st.moss = 0.55;
  st.salt = 0x7773;
  Image img = PaintBed(size, seed, st);
  // Wet: darker and a little more saturated than the same stones dry.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) img.At(x, y) = Scale(img.At(x, y), 0.82);
  return img;
}
