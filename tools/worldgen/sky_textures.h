#pragma once
// The sky: one colour per view direction (gradient, sun glow, clouds, ranges of distant ridges),
// painted onto the six faces of the sky box by the box's own texture mapping, so the faces meet
// without a seam. The sun's glow lies where the sun stands (azimuth 45, elevation 29). The ridges
// stand in ranges, each farther one lighter and bluer, their feet lost in the haze that lies on
// the horizon, so the land beyond the valley ends in the horizon's colour and not in a band.

#include <vector>

#include "image.h"
#include "valley_layout.h"

// The haze on the horizon: the sky's colour at elevation 0 all around, and the colour the
// painter fogs distant ground into.
constexpr Colour kHorizonHaze{0.83, 0.89, 0.925, 1};

class SkyModel {
 public:
  explicit SkyModel(unsigned long long seed);
  Colour Look(P3 direction) const;   // any length
  static constexpr int kRanges = 6;  // ridge ranges, the farthest first
 private:
  double RidgeElevation(double azimuth, int range) const;  // degrees
  Colour Ridges(double azimuth, double elevation, const Colour& sky) const;
  static constexpr int kRidgeSamples = 8192;
  Noise noise_;
  std::vector<double> ridges_[kRanges];
};

// Face k of the box (0 +Z wall, 1 -Z wall, 2 -X wall, 3 +X wall, 4 ceiling, 5 floor): the view
// direction at texture coordinates (u, v), v = 0 at the top row.
P3 SkyFaceDirection(int face, double u, double v);
Image PaintSkyFace(const SkyModel& sky, int face, int size);
// The face files' suffixes in face order.
const char* SkyFaceSuffix(int face);
