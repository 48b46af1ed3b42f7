#include "sky_textures.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDeg = 57.29577951308232;
}

const char* SkyFaceSuffix(int face) {
  static const char* const kSuffix[6] = {"bk", "ft", "rt", "lf", "up", "dn"};
  return kSuffix[face];
}

P3 SkyFaceDirection(int face, double u, double v) {
  // Inverse of the box's vertex table: positions as functions of (u, v).
  switch (face) {
    case 0: return {1000 - 2000 * u, 750 - 1500 * v, 1000};
    case 1: return {-1000 + 2000 * u, 750 - 1500 * v, -1000};
    case 2: return {-1000, 750 - 1500 * v, 1000 - 2000 * u};
    case 3: return {1000, 750 - 1500 * v, -1000 + 2000 * u};
    case 4: return {-1000 + 2000 * v, 750, -1000 + 2000 * u};
    default: return {-1000 + 2000 * u, -750, 1000 - 2000 * v};
  }
}

SkyModel::SkyModel(unsigned long long seed) : noise_(seed ^ 0x536b79ull) {
  // The hills' outline depends on the azimuth alone: tabulated once, read with interpolation.
  for (int layer = 0; layer < 2; ++layer) {
    hills_[layer].resize(kHillSamples + 1);
    for (int i = 0; i <= kHillSamples; ++i) {
      // Noise on a circle, so the profile closes on itself all around.
      double a = (i % kHillSamples) * 2 * 3.14159265358979 / kHillSamples;
      double n = noise_.Fractal3(std::cos(a) * 3 + layer * 10, std::sin(a) * 3, layer * 3.7, 5);
      hills_[layer][i] = layer == 0 ? 2.6 + 2.4 * n : 1.2 + 1.5 * n;
    }
  }
}

double SkyModel::HillElevation(double azimuth, int layer) const {
  double f = azimuth / 360.0;
  f = (f - std::floor(f)) * kHillSamples;
  int i = static_cast<int>(f);
  double t = f - i;
  return hills_[layer][i] + (hills_[layer][i + 1] - hills_[layer][i]) * t;
}

Colour SkyModel::Look(P3 d) const {
  d = Normalised(d);
  const P3 sun = valley::SunDirection();
  const double elevation = std::asin(std::clamp(d.y, -1.0, 1.0)) * kDeg;
  double azimuth = std::atan2(d.z, d.x) * kDeg;
  const double cosSun = d.x * sun.x + d.y * sun.y + d.z * sun.z;

  const Colour zenith{0.2, 0.4, 0.78}, horizon{0.7, 0.8, 0.9};
  double t = std::pow(Clamp01(elevation / 90.0), 0.55);
  Colour c = Mix(horizon, zenith, t);
  // A wide warm brightening on the sun's side, then the glow and the disc.
  double halo = std::pow(std::max(0.0, cosSun), 6.0);
  c = Mix(c, {0.96, 0.93, 0.82}, 0.45 * halo);
  double glow = std::pow(std::max(0.0, cosSun), 90.0);
  c = Mix(c, {1.0, 0.97, 0.86}, 0.75 * glow);
  const double sunAngle = std::acos(std::clamp(cosSun, -1.0, 1.0)) * kDeg;
  if (sunAngle < 2.2) c = Mix(c, {1, 1, 0.96}, SmoothStep(2.2, 1.4, sunAngle));

  if (elevation > -2) {
    // Clouds: a fractal field on the sky dome, thinning towards the horizon.
    P3 q = d * (1.0 / std::max(0.12, d.y + 0.1));
    double n = noise_.Fractal3(q.x * 0.9, q.z * 0.9, 1.7, 6, 0.55);
    double cover = SmoothStep(0.05, 0.45, n) * SmoothStep(-1.0, 8.0, elevation);
    if (cover > 0) {
      double lit = 0.75 + 0.25 * std::max(0.0, cosSun) + 0.1 * noise_.Value3(q.x * 4, q.z * 4, 5);
      Colour cloud = Mix({0.62, 0.65, 0.72}, {1.0, 0.99, 0.96}, Clamp01(lit - 0.2 * cover));
      c = Mix(c, cloud, 0.85 * cover);
    }
  }
  // Distant hills around the horizon: a hazy far range and a greener near one.
  const double far = HillElevation(azimuth, 0), nearHills = HillElevation(azimuth, 1);
  const Colour haze = Mix(horizon, {0.5, 0.6, 0.66}, 0.7);
  if (elevation < far) c = Mix(c, haze, SmoothStep(far, far - 0.4, elevation));
  const Colour green{0.3, 0.42, 0.32};
  if (elevation < nearHills) {
    double k = SmoothStep(nearHills, nearHills - 0.3, elevation);
    Colour hill = Mix(green, haze, 0.35 + 0.1 * noise_.Value2(azimuth * 0.8, elevation * 2));
    c = Mix(c, hill, k);
  }
  if (elevation < 0) {
    // Below the horizon: the land fades from the hills' haze into a dark green.
    Colour ground = Mix(Mix(green, haze, 0.3), {0.16, 0.24, 0.15}, SmoothStep(0, -25, elevation));
    c = Mix(c, ground, SmoothStep(std::min(nearHills, 0.0), std::min(nearHills, 0.0) - 0.3, elevation));
  }
  return c;
}

Image PaintSkyFace(const SkyModel& sky, int face, int size) {
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      img.At(x, y) = sky.Look(SkyFaceDirection(face, (x + 0.5) / size, (y + 0.5) / size));
    }
  return img;
}
