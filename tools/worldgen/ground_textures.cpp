#include "ground_textures.h"

#include <cmath>

#include "noise.h"
#include "random_stream.h"
#include "terrain_grid.h"

namespace {
constexpr int kSize = 256;

struct GroundStyle {
  Colour low, high;      // fractal colour range
  double grain;          // fine speckle strength
  int stones;            // pebbles scattered
  double stoneSize;      // pixels
  Colour stone;
  int blades;            // grass strokes
  Colour blade;
};

GroundStyle StyleOf(unsigned slot) {
  switch (slot) {
    case kSlotMeadow: return {{0.26, 0.42, 0.12}, {0.47, 0.66, 0.22}, 0.08, 0, 0, {}, 2600, {0.55, 0.74, 0.28}};
    case kSlotGrass: return {{0.2, 0.34, 0.1}, {0.38, 0.52, 0.17}, 0.08, 0, 0, {}, 2200, {0.44, 0.6, 0.2}};
    case kSlotDryGrass: return {{0.42, 0.4, 0.2}, {0.64, 0.58, 0.32}, 0.1, 30, 3, {0.55, 0.52, 0.46}, 1800, {0.72, 0.66, 0.38}};
    case kSlotForestFloor: return {{0.18, 0.14, 0.08}, {0.34, 0.28, 0.15}, 0.14, 40, 2.5, {0.42, 0.36, 0.24}, 500, {0.25, 0.36, 0.12}};
    case kSlotMoss: return {{0.16, 0.3, 0.1}, {0.3, 0.46, 0.14}, 0.12, 25, 4, {0.4, 0.42, 0.36}, 700, {0.34, 0.52, 0.18}};
    case kSlotDirt: return {{0.32, 0.24, 0.15}, {0.5, 0.4, 0.26}, 0.12, 60, 2, {0.55, 0.5, 0.42}, 300, {0.35, 0.45, 0.18}};
    case kSlotSand: return {{0.68, 0.6, 0.43}, {0.84, 0.77, 0.58}, 0.1, 20, 1.8, {0.6, 0.56, 0.5}, 0, {}};
    case kSlotGravel: return {{0.45, 0.43, 0.39}, {0.6, 0.58, 0.53}, 0.1, 900, 3.5, {0.7, 0.68, 0.63}, 0, {}};
    case kSlotRiverBed: return {{0.3, 0.3, 0.24}, {0.45, 0.42, 0.33}, 0.1, 500, 5, {0.52, 0.5, 0.42}, 0, {}};
    case kSlotWetStones: return {{0.2, 0.22, 0.2}, {0.34, 0.36, 0.32}, 0.08, 260, 8, {0.42, 0.44, 0.4}, 0, {}};
    case kSlotRock: return {{0.36, 0.34, 0.32}, {0.58, 0.56, 0.52}, 0.14, 0, 0, {}, 0, {}};
    case kSlotScree: return {{0.42, 0.4, 0.36}, {0.6, 0.58, 0.53}, 0.12, 450, 6, {0.66, 0.64, 0.6}, 250, {0.45, 0.52, 0.3}};
    default: return {{0, 0, 0}, {0, 0, 0}, 0, 0, 0, {}, 0, {}};
  }
}

}  // namespace

Image PaintGroundTexture(unsigned slot, unsigned long long seed) {
  Image img(kSize, kSize);
  if (slot == kSlotBlack) return Image(8, 8, {0, 0, 0, 1});
  const GroundStyle st = StyleOf(slot);
  Noise noise(seed * 131 + slot);
  RandomStream rnd = RandomStream(seed).Fork(GroundTextureName(slot));
  const int period = 8;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double u = static_cast<double>(x) / kSize * period, v = static_cast<double>(y) / kSize * period;
      double n = noise.Fractal2(u, v, 5, 0.55, period, period);
      double t = Clamp01(0.5 + 0.8 * n);
      Colour c = Mix(st.low, st.high, t);
      if (slot == kSlotRock) {
        // Layered rock: bands bent by noise, with cracks.
        double band = std::sin((v * 2.0 + 1.5 * noise.Fractal2(u, v, 3, 0.5, period, period)) * 3.14159265 / 2);
        c = Scale(c, 0.85 + 0.2 * band);
        double crack = std::fabs(noise.Fractal2(u * 0.5 + 3, v * 0.5 + 7, 4, 0.5, period / 2, period / 2));
        if (crack < 0.03) c = Scale(c, 0.55 + 15 * crack);
      }
      // Per-texel speckle from a hash of the texel, independent of its neighbours.
      double grain = (static_cast<double>(RandomStream::Mix(seed ^ (static_cast<unsigned long long>(y) * kSize + x) ^ (slot << 20)) >> 11) /
               9007199254740992.0) - 0.5;
      c = Scale(c, 1 + st.grain * grain);
      img.At(x, y) = c;
    }
  // Pebbles: shaded discs, wrapped at the edges.
  for (int i = 0; i < st.stones; ++i) {
    double cx = rnd.Unit() * kSize, cy = rnd.Unit() * kSize;
    double r = st.stoneSize * (0.5 + rnd.Unit());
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
  // Grass strokes: short slanted lines, darker at the root.
  for (int i = 0; i < st.blades; ++i) {
    double cx = rnd.Unit() * kSize, cy = rnd.Unit() * kSize;
    double len = 3 + 5 * rnd.Unit();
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
