/*
 * Hashes integer lattice points into pseudo-random values and blends between them, so the same
 * seed and position give the same result. The Value functions find the cell around a point, fetch
 * its corners from the Lattice functions and interpolate with faded weights. The Fractal functions
 * sum several such layers and divide by the total amplitude. The only state is the seed, which is
 * read and not changed.
 */
#include "noise.h"

#include <cmath>

#include "random_stream.h"

namespace {
// Runs from 0 to 1 with zero slope and curvature at both ends, so neighbouring cells join without
// a visible crease.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
double Lerp(double a, double b, double t) { return a + (b - a) * t; }
// C++ remainders take the dividend's sign, so negatives are shifted up: -1 with period 4 gives 3.
// A period of 0 or less means no wrapping.
std::int64_t Wrap(std::int64_t v, int period) {
  if (period <= 0) return v;
  std::int64_t m = v % period;
  return m < 0 ? m + period : m;
}
}  // namespace

double Noise::Lattice2(std::int64_t x, std::int64_t y) const {
  std::uint64_t h =
      RandomStream::Mix(seed_ ^ (static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15ull) ^
                        (static_cast<std::uint64_t>(y) * 0xc2b2ae3d27d4eb4full));
  // The top 53 bits fit a double exactly; scaling by 2 / 2^53 and subtracting 1 gives [-1, 1).
  return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double Noise::Lattice3(std::int64_t x, std::int64_t y, std::int64_t z) const {
  std::uint64_t h =
      RandomStream::Mix(seed_ ^ (static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15ull) ^
                        (static_cast<std::uint64_t>(y) * 0xc2b2ae3d27d4eb4full) ^
                        (static_cast<std::uint64_t>(z) * 0x165667b19e3779f9ull));
  return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double Noise::Value2(double x, double y, int periodX, int periodY) const {
  double fx = std::floor(x), fy = std::floor(y);
  std::int64_t ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  double tx = Fade(x - fx), ty = Fade(y - fy);
  // Both corners are wrapped separately: with period 4, cell 3 blends point 3 into point 0,
  // closing the seam.
  std::int64_t x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
  std::int64_t y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
  return Lerp(Lerp(Lattice2(x0, y0), Lattice2(x1, y0), tx),
              Lerp(Lattice2(x0, y1), Lattice2(x1, y1), tx), ty);
}

double Noise::Value3(double x, double y, double z) const {
  double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  std::int64_t ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy),
               iz = static_cast<std::int64_t>(fz);
  double tx = Fade(x - fx), ty = Fade(y - fy), tz = Fade(z - fz);
  auto plane = [&](std::int64_t k) {
    return Lerp(Lerp(Lattice3(ix, iy, k), Lattice3(ix + 1, iy, k), tx),
                Lerp(Lattice3(ix, iy + 1, k), Lattice3(ix + 1, iy + 1, k), tx), ty);
  };
  return Lerp(plane(iz), plane(iz + 1), tz);
}

double Noise::Fractal2(double x, double y, int octaves, double gain, int periodX,
                       int periodY) const {
  double sum = 0, amp = 1, norm = 0, f = 1;
  for (int o = 0; o < octaves; ++o) {
    // With period 4 the third octave has f = 4 and period 16, so it still repeats each 4 units of
    // x. Period 0 stays 0.
    sum += amp * Value2(x * f, y * f, periodX * static_cast<int>(f), periodY * static_cast<int>(f));
    norm += amp;
    amp *= gain;
    f *= 2;
  }
  return sum / norm;
}

double Noise::Fractal3(double x, double y, double z, int octaves, double gain) const {
  double sum = 0, amp = 1, norm = 0, f = 1;
  for (int o = 0; o < octaves; ++o) {
    // The octaves share one seed, so the offsets keep them from all reading the same lattice point
    // at the origin.
    sum += amp * Value3(x * f + o * 17.3, y * f + o * 5.1, z * f + o * 11.7);
    norm += amp;
    amp *= gain;
    f *= 2;
  }
  return sum / norm;
}
