#include "ground_textures.h"

#include <cmath>

#include "noise.h"
#include "random_stream.h"
#include "river_bed_texture.h"
#include "terrain_grid.h"

namespace {
constexpr int kSize = 512;
constexpr double kPixelScale = kSize / 256.0;  // the styles' sizes are for 256 texels

struct GroundStyle {
  Colour low, high;  // fractal colour range
  double grain;      // fine speckle strength
  int stones;        // pebbles scattered
  double stoneSize;  // pixels
  Colour stone;
  int blades;  // grass strokes
  Colour blade;
};

GroundStyle StyleOf(unsigned slot) {
  switch (slot) {
    // Greens stay below about 55 % saturation, from yellow-green to blue-green.
    case kSlotMeadow:
      return {{0.24, 0.4, 0.17}, {0.45, 0.62, 0.29}, 0.08, 0, 0, {}, 2600, {0.52, 0.68, 0.32}};
    case kSlotGrass:
      return {{0.18, 0.32, 0.15}, {0.35, 0.5, 0.24}, 0.08, 0, 0, {}, 2200, {0.41, 0.56, 0.26}};
    case kSlotDryGrass:
      return {{0.42, 0.4, 0.2},  {0.64, 0.58, 0.32}, 0.1, 30, 3, {0.55, 0.52, 0.46}, 1800,
              {0.72, 0.66, 0.38}};
    case kSlotForestFloor:
      return {{0.18, 0.14, 0.08}, {0.34, 0.28, 0.15}, 0.14, 40, 2.5, {0.42, 0.36, 0.24}, 500,
              {0.25, 0.36, 0.12}};
    case kSlotMoss:
      return {{0.16, 0.3, 0.1},  {0.3, 0.46, 0.14}, 0.12, 25, 4, {0.4, 0.42, 0.36}, 700,
              {0.34, 0.52, 0.18}};
    case kSlotDirt:
      return {{0.32, 0.24, 0.15}, {0.5, 0.4, 0.26}, 0.12, 60, 2, {0.55, 0.5, 0.42}, 300,
              {0.35, 0.45, 0.18}};
    case kSlotSand:
      return {{0.68, 0.6, 0.43}, {0.84, 0.77, 0.58}, 0.1, 20, 1.8, {0.6, 0.56, 0.5}, 0, {}};
    case kSlotGravel:
      return {{0.45, 0.43, 0.39}, {0.6, 0.58, 0.53}, 0.1, 900, 3.5, {0.7, 0.68, 0.63}, 0, {}};
    case kSlotRock: return {{0.36, 0.35, 0.33}, {0.6, 0.58, 0.54}, 0.1, 0, 0, {}, 0, {}};
    case kSlotScree:
      return {{0.38, 0.37, 0.34}, {0.56, 0.54, 0.5}, 0.12, 0, 0, {}, 220, {0.42, 0.5, 0.28}};
    default: return {{0, 0, 0}, {0, 0, 0}, 0, 0, 0, {}, 0, {}};
  }
}

// Layered rock. On the cliffs the program lays the texture's u up the face (the grid's columns
// climb it) and v along it, so strata are lines of constant u: bands of varying thickness, warm
// and cool greys, each lighter on its upper edge where it juts out, shadowed under it, with moss
// on the ledges; cracks run up the face, along u, and bedding joints between the bands.
Colour RockTexel(const Noise& noise, double u, double v) {
  // u, v in [0, 1) of the tile. Bands: a 1-D pattern along u, bent a little along v.
  const double bend = 0.035 * noise.Fractal2(v * 3, u * 2 + 40, 3, 0.5, 3, 2);
  const double h = (u + bend) * 9.0;  // nine strata per tile, of uneven thickness
  const double warp = 0.6 * noise.Fractal2((u + bend) * 6 + 5, 1.3, 2, 0.5, 6, 0);
  const double stratum = h + warp;
  const double phase = stratum - std::floor(stratum);  // 0 at a band's foot, 1 at its top
  // Bands are numbered around the tile, so the repeat's edge falls inside the same band.
  const double index = std::fmod(std::fmod(std::floor(stratum), 9.0) + 9.0, 9.0);
  const double tint = noise.Value2(index * 3.1 + 0.5, 7.7);  // per band: warm or cool
  Colour warm{0.6, 0.55, 0.48}, cool{0.5, 0.52, 0.54};
  Colour c = Mix(cool, warm, 0.5 + 0.5 * tint);
  const double grain = noise.Fractal2(u * 24, v * 24, 4, 0.55, 24, 24);
  const double blotch = noise.Fractal2(u * 4 + 9, v * 4, 3, 0.5, 4, 4);
  c = Scale(c, 0.9 + 0.12 * grain + 0.1 * blotch + 0.06 * noise.Value2(index * 5.3, 2.2));
  // The band's face: lit toward its top edge, a shadow under the band above.
  c = Scale(c, 0.82 + 0.26 * SmoothStep(0.0, 0.85, phase));
  c = Scale(c, 1.0 - 0.35 * SmoothStep(0.9, 1.0, phase));
  // Bedding joints: dark, thin, between the bands.
  const double joint = SmoothStep(0.045, 0.0, std::min(phase, 1 - phase));
  const double jointStrength = 0.5 + 0.5 * noise.Fractal2(u * 3, v * 9 + 3, 3, 0.5, 3, 9);
  c = Scale(c, 1.0 - 0.25 * joint * jointStrength);
  // Fine lamination inside each band.
  c = Scale(c, 1.0 + 0.05 * std::sin((stratum * 5 + 0.6 * grain) * 6.283185307179586));
  // Moss and lichen on the ledges (just under a joint, the top of a band) and in patches.
  const double mossMask = SmoothStep(0.72, 0.92, phase) *
                          SmoothStep(0.1, 0.45, noise.Fractal2(u * 10 + 3, v * 10, 3, 0.5, 10, 10));
  c = Mix(c, {0.34, 0.42, 0.2}, 0.55 * mossMask);
  const double lichen = SmoothStep(0.35, 0.6, noise.Fractal2(u * 7 + 11, v * 7 + 5, 3, 0.5, 7, 7));
  c = Mix(c, {0.62, 0.58, 0.4}, 0.18 * lichen);
  // Cracks up the face: lines of constant v that wander, each ending somewhere in the band.
  const double crackPath = v * 6 + 0.08 * noise.Fractal2(u * 12, v * 3, 3, 0.5, 12, 3);
  const double crackDist = std::fabs(crackPath - std::floor(crackPath) - 0.5);
  const double crackAlive =
      SmoothStep(-0.05, 0.25, noise.Fractal2(u * 5 + 2, std::floor(crackPath) + 0.5, 2, 0.5, 5, 6));
  const double crack = SmoothStep(0.035, 0.0, crackDist * (1.2 - 0.4 * phase)) * crackAlive;
  c = Scale(c, 1.0 - (0.18 + 0.14 * crackAlive) * crack);
  // The crack's lit lip on the sun's side.
  c = Scale(c, 1.0 + 0.12 * SmoothStep(0.07, 0.035, crackDist) * (1 - crack) * crackAlive);
  return c;
}

// Scree: angular broken rock of all sizes, lighter faces toward the sun, dark gaps between.
void PaintFragments(Image& img, RandomStream& rnd, int count, double minSize, double maxSize) {
  for (int i = 0; i < count; ++i) {
    const double cx = rnd.Unit() * kSize, cy = rnd.Unit() * kSize;
    const double r = minSize + (maxSize - minSize) * std::pow(rnd.Unit(), 2.0);
    const double turn = rnd.Unit() * 6.283185307179586;
    const int sides = 4 + rnd.Below(3);
    double radius[7];
    for (int k = 0; k < sides; ++k) radius[k] = r * (0.7 + 0.5 * rnd.Unit());
    Colour sc = Mix({0.5, 0.5, 0.5}, {0.64, 0.6, 0.53}, rnd.Unit());
    sc = Scale(sc, 0.8 + 0.35 * rnd.Unit());
    const int ir = static_cast<int>(r * 1.3) + 2;
    for (int dy = -ir; dy <= ir; ++dy)
      for (int dx = -ir; dx <= ir; ++dx) {
        double a = std::atan2(dy, dx) - turn;
        a = (a / 6.283185307179586 - std::floor(a / 6.283185307179586)) * sides;
        const int k = static_cast<int>(a) % sides;
        const double t = a - std::floor(a);
        const double edge = radius[k] + (radius[(k + 1) % sides] - radius[k]) * t;
        const double d = std::hypot(dx, dy) / edge;
        if (d > 1.2) continue;
        const int px = ((static_cast<int>(cx) + dx) % kSize + kSize) % kSize;
        const int py = ((static_cast<int>(cy) + dy) % kSize + kSize) % kSize;
        if (d > 1.0) {  // the gap's shadow
          img.Paint(px, py, {0.1, 0.1, 0.1}, 0.45 * (1.2 - d) / 0.2);
          continue;
        }
        // Flat facets: the facet's side decides its light.
        const double facet = std::cos((k + 0.5) / sides * 6.283185307179586 + turn + 0.9);
        img.Paint(px, py, Scale(sc, 0.85 + 0.25 * facet + 0.1 * (1 - d)), 1.0);
      }
  }
}

// Low-frequency variation over the whole tile (periods of one and two tiles, domain-warped),
// so a repeat is not recognisable across a slope: value and a drift of hue.
void AddLowFrequency(Colour& c, const Noise& noise, double u, double v, bool green) {
  const double wu = 0.45 * noise.Fractal2(u * 2 + 17, v * 2, 2, 0.5, 2, 2);
  const double wv = 0.45 * noise.Fractal2(u * 2, v * 2 + 23, 2, 0.5, 2, 2);
  const double low = noise.Fractal2((u + wu) * 2 + 31, (v + wv) * 2 + 3, 3, 0.5, 2, 2);
  const double hue = noise.Fractal2((u - wv) * 1 + 51, (v + wu) * 1 + 13, 2, 0.5, 1, 1);
  c = Scale(c, 1.0 + 0.16 * low);
  if (green) {
    c.r = Clamp01(c.r + 0.05 * hue);
    c.b = Clamp01(c.b - 0.035 * hue);
  } else {
    c.r = Clamp01(c.r + 0.02 * hue);
    c.b = Clamp01(c.b - 0.02 * hue);
  }
}

}  // namespace

Image PaintGroundTexture(unsigned slot, unsigned long long seed) {
  Image img(kSize, kSize);
  if (slot == kSlotBlack) return Image(8, 8, {0, 0, 0, 1});
  // The stream's bed and the pool's wet rim have a painter of their own.
  if (slot == kSlotRiverBed) return PaintRiverBed(kSize, seed);
  if (slot == kSlotWetStones) return PaintWetStones(kSize, seed);
  const GroundStyle st = StyleOf(slot);
  Noise noise(seed * 131 + slot);
  RandomStream rnd = RandomStream(seed).Fork(GroundTextureName(slot));
  const int period = 8;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double u = static_cast<double>(x) / kSize * period,
             v = static_cast<double>(y) / kSize * period;
      double n = noise.Fractal2(u, v, 5, 0.55, period, period);
      double t = Clamp01(0.5 + 0.8 * n);
      Colour c = Mix(st.low, st.high, t);
      const double tu = static_cast<double>(x) / kSize, tv = static_cast<double>(y) / kSize;
      if (slot == kSlotRock) c = RockTexel(noise, tu, tv);
      const bool green =
          slot == kSlotMeadow || slot == kSlotGrass || slot == kSlotMoss || slot == kSlotDryGrass;
      AddLowFrequency(c, noise, tu, tv, green);
      // Per-texel speckle from a hash of the texel, independent of its neighbours.
      double grain =
          (static_cast<double>(RandomStream::Mix(seed ^
                                                 (static_cast<unsigned long long>(y) * kSize + x) ^
                                                 (slot << 20)) >>
                               11) /
           9007199254740992.0) -
          0.5;
      c = Scale(c, 1 + st.grain * grain);
      img.At(x, y) = c;
    }
  // Pebbles: shaded discs, wrapped at the edges.
  for (int i = 0; i < st.stones * 4; ++i) {
    double cx = rnd.Unit() * kSize, cy = rnd.Unit() * kSize;
    double r = st.stoneSize * kPixelScale * (0.5 + rnd.Unit());
    double squash = 0.6 + 0.4 * rnd.Unit();
    Colour sc = Scale(st.stone, 0.8 + 0.4 * rnd.Unit());
    int ir = static_cast<int>(r) + 2;
    for (int dy = -ir; dy <= ir; ++dy)
      for (int dx = -ir; dx <= ir; ++dx) {
        double ex = dx / r, ey = dy / (r * squash);
        double d = std::sqrt(ex * ex + ey * ey);
        if (d > 1.15) continue;
        int px = ((static_cast<int>(cx) + dx) % kSize + kSize) % kSize;
        int py = ((static_cast<int>(cy) + dy) % kSize + kSize) % kSize;
        double k = Clamp01((1.0 - d) * r);
        if (d > 1.0) {  // a soft contact shadow
          img.Paint(px, py, {0, 0, 0}, 0.25 * (1.15 - d) / 0.15);
          continue;
        }
        double light = 0.85 + 0.3 * (-ex * 0.5 - ey * 0.7);
        img.Paint(px, py, Scale(sc, light), k);
      }
  }
  if (slot == kSlotScree) {
    PaintFragments(img, rnd, 700, 2.0, 6.0);
    PaintFragments(img, rnd, 200, 8.0, 24.0);
  }
  // Grass strokes: short slanted lines, darker at the root.
  for (int i = 0; i < st.blades * 4; ++i) {
    double cx = rnd.Unit() * kSize, cy = rnd.Unit() * kSize;
    double len = (3 + 5 * rnd.Unit()) * kPixelScale;
    double ang = -1.57 + (rnd.Unit() - 0.5) * 1.2;
    Colour bc = Scale(st.blade, 0.7 + 0.5 * rnd.Unit());
    for (double s = 0; s < len; s += 0.5) {
      double px = cx + std::cos(ang) * s, py = cy + std::sin(ang) * s;
      int ix = ((static_cast<int>(std::floor(px)) % kSize) + kSize) % kSize;
      int iy = ((static_cast<int>(std::floor(py)) % kSize) + kSize) % kSize;
      img.Paint(ix, iy, Scale(bc, 0.7 + 0.3 * s / len), 0.6);
    }
  }
  return img;
}
