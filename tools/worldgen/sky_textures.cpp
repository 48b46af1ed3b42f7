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

namespace {
// Each range: the height of its crest line (degrees above the horizon; negative ranges lie
// below it, as the land beyond seen from above), how much it rises and falls, how sharp its
// peaks are, and its colour, from the farthest, nearly the horizon's, to the nearest green-blue.
struct Range {
  double base, relief, sharpness;
  Colour colour;
};
constexpr Range kRangeTable[SkyModel::kRanges] = {
    {3.6, 3.4, 1.6, {0.72, 0.8, 0.88}},   // far peaks, nearly the horizon's colour
    {2.4, 2.6, 1.3, {0.57, 0.68, 0.8}},   // blue ridges
    {1.3, 1.6, 1.0, {0.46, 0.59, 0.66}},  // nearer, blue-green; always above the horizon
    {-2.0, 2.2, 0.8, {0.39, 0.52, 0.5}},  // wooded hills beyond the valley, green-blue
    {-5.5, 3.0, 0.7, {0.33, 0.47, 0.4}},
    {-11.0, 4.0, 0.6, {0.28, 0.41, 0.31}},  // the nearest hills, seen from above
};
}  // namespace

SkyModel::SkyModel(unsigned long long seed) : noise_(seed ^ 0x536b79ull) {
  // A crest line depends on the azimuth alone: tabulated once, read with interpolation.
  for (int k = 0; k < kRanges; ++k) {
    const Range& range = kRangeTable[k];
    ridges_[k].resize(kRidgeSamples + 1);
    for (int i = 0; i <= kRidgeSamples; ++i) {
      // Noise on a circle, so the profile closes on itself all around; ridged (1 - |n|) for
      // peaks and saddles, plus a smooth swell so the ranges rise and fall over wide arcs.
      const double a = (i % kRidgeSamples) * 2 * 3.14159265358979 / kRidgeSamples;
      const double radius = 2.5 + 1.2 * k;
      const double x = std::cos(a) * radius + k * 13.1, y = std::sin(a) * radius;
      const double ridged = 1 - std::fabs(noise_.Fractal3(x, y, k * 3.7, 5, 0.5));
      const double swell = noise_.Fractal3(x * 0.35 + 40, y * 0.35, k * 1.9, 2);
      ridges_[k][i] =
          range.base + range.relief * (std::pow(ridged, range.sharpness) - 0.5 + 0.6 * swell);
      // The third range never dips to the horizon: the sky never shows below the land.
      if (k == 2) ridges_[k][i] = std::max(ridges_[k][i], 0.3);
    }
  }
}

double SkyModel::RidgeElevation(double azimuth, int range) const {
  double f = azimuth / 360.0;
  f = (f - std::floor(f)) * kRidgeSamples;
  const int i = static_cast<int>(f);
  const double t = f - i;
  return ridges_[range][i] + (ridges_[range][i + 1] - ridges_[range][i]) * t;
}

Colour SkyModel::Ridges(double azimuth, double elevation, const Colour& sky) const {
  const double sunAzimuth = valley::kSunAzimuth;
  // The side of the sky away from the sun sees the ridges lit; toward it they stand against the
  // light, darker and hazier.
  const double towardSun = std::cos((azimuth - sunAzimuth) / kDeg);
  Colour c = sky;
  for (int k = 0; k < kRanges; ++k) {
    const double crest = RidgeElevation(azimuth, k);
    if (elevation >= crest + 0.08) continue;
    const Range& range = kRangeTable[k];
    // A soft crest: about one texel of blend at the faces' resolution.
    const double cover = SmoothStep(crest + 0.08, crest - 0.08, elevation);
    // Slopes facing the sun (the crest rising away from it) are lighter.
    const double slope =
        (RidgeElevation(azimuth + 0.6, k) - RidgeElevation(azimuth - 0.6, k)) / 1.2;
    const double facing = std::clamp(slope * std::sin((azimuth - sunAzimuth) / kDeg), -1.0, 1.0);
    const double depth = crest - elevation;
    const double nearCrest = 1.0 - SmoothStep(0.0, 2.5, depth);
    Colour ridge = Scale(range.colour, 1.0 + 0.12 * facing * nearCrest - 0.05 * towardSun);
    // Woods and clearings: patches that grow with nearness (lower ranges are closer).
    const double near = static_cast<double>(k) / (kRanges - 1);
    // (Read on a circle of the azimuth, so it closes on itself behind the viewer.)
    const double around = (0.3 + 0.3 * near) * 360.0 / 6.283185307179586;
    const double woods =
        noise_.Fractal3(std::cos(azimuth / kDeg) * around + k * 7.0,
                        std::sin(azimuth / kDeg) * around, elevation * (0.6 + 0.8 * near), 4);
    ridge = Scale(ridge, 1.0 + (0.03 + 0.1 * near) * woods);
    ridge = Mix(ridge, Scale(ridge, 0.78), near * SmoothStep(0.1, 0.5, woods));
    // Mist in the folds: the lower on its face, the more of the haze (less on nearer ranges).
    ridge = Mix(ridge, kHorizonHaze, (0.35 - 0.25 * near) * SmoothStep(0.0, 5.0, depth));
    c = Mix(c, ridge, cover);
  }
  return c;
}

Colour SkyModel::Look(P3 d) const {
  d = Normalised(d);
  const P3 sun = valley::SunDirection();
  const double elevation = std::asin(std::clamp(d.y, -1.0, 1.0)) * kDeg;
  const double azimuth = std::atan2(d.z, d.x) * kDeg;
  const double cosSun = d.x * sun.x + d.y * sun.y + d.z * sun.z;

  // Pale and a little warm at the horizon, deepening toward the zenith.
  const Colour zenith{0.36, 0.56, 0.8};
  const double t = std::pow(Clamp01(elevation / 90.0), 0.5);
  Colour c = Mix(kHorizonHaze, zenith, t);
  // A wide warm brightening on the sun's side, then the glow and the disc.
  const double halo = std::pow(std::max(0.0, cosSun), 6.0);
  c = Mix(c, {0.96, 0.93, 0.84}, 0.35 * halo);
  const double glow = std::pow(std::max(0.0, cosSun), 90.0);
  c = Mix(c, {1.0, 0.97, 0.88}, 0.75 * glow);
  const double sunAngle = std::acos(std::clamp(cosSun, -1.0, 1.0)) * kDeg;
  if (sunAngle < 2.2) c = Mix(c, {1, 1, 0.96}, SmoothStep(2.2, 1.4, sunAngle));

  if (elevation > -1) {
    // Clouds: a fractal field on a flat layer above the valley, thinning toward the horizon.
    // Their density a step toward the sun says how much of the cloud lies between a point and
    // the light: tops and sunward edges are lit, bellies grey-blue.
    const double lift = 1.0 / std::max(0.1, d.y + 0.08);
    const double qx = d.x * lift * 1.5, qz = d.z * lift * 1.5;
    auto density = [&](double x, double z) { return noise_.Fractal3(x, z, 1.7, 7, 0.55); };
    const double n = density(qx, qz);
    const double cover = SmoothStep(0.08, 0.5, n) * SmoothStep(-0.5, 9.0, elevation);
    if (cover > 0) {
      const double toward = density(qx + sun.x * 0.12, qz + sun.z * 0.12);
      const double lit =
          Clamp01(0.6 + 3.0 * (n - toward) + 0.25 * std::max(0.0, cosSun) - 0.25 * cover);
      const Colour belly{0.64, 0.69, 0.78}, top{1.0, 0.985, 0.95};
      Colour cloud = Mix(belly, top, lit);
      // Distant clouds take the horizon's haze.
      cloud = Mix(cloud, kHorizonHaze, 0.5 * (1 - SmoothStep(2.0, 20.0, elevation)));
      c = Mix(c, cloud, 0.9 * cover);
    }
  }
  return Ridges(azimuth, elevation, c);
}

Image PaintSkyFace(const SkyModel& sky, int face, int size) {
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      img.At(x, y) = sky.Look(SkyFaceDirection(face, (x + 0.5) / size, (y + 0.5) / size));
    }
  return img;
}
