#pragma once
// The sky: one colour per view direction (gradient, sun glow, clouds, distant hills), painted
// onto the six faces of the sky box by the box's own texture mapping, so the faces meet without
// a seam. The sun's glow lies where the sun stands (azimuth 45, elevation 29).

#include <vector>

#include "image.h"
#include "valley_layout.h"

class SkyModel {
 public:
  explicit SkyModel(unsigned long long seed);
  Colour Look(P3 direction) const;  // any length
 private:
  double HillElevation(double azimuth, int layer) const;  // degrees
  static constexpr int kHillSamples = 8192;
  Noise noise_;
  std::vector<double> hills_[2];
};

// Face k of the box (0 +Z wall, 1 -Z wall, 2 -X wall, 3 +X wall, 4 ceiling, 5 floor): the view
// direction at texture coordinates (u, v), v = 0 at the top row.
P3 SkyFaceDirection(int face, double u, double v);
Image PaintSkyFace(const SkyModel& sky, int face, int size);
// The face files' suffixes in face order.
const char* SkyFaceSuffix(int face);
