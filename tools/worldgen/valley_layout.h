#pragma once
// The shape of the valley: one analytic design surface (heights, water, woods, meadows) from
// which the terrain grid, the river strips, the vegetation, the tracks and the pictures are all
// taken, so they agree with each other and with the fixed points of the scene.

#include <array>
#include <string>
#include <vector>

#include "noise.h"

struct P3 {
  double x = 0, y = 0, z = 0;
};
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(P3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Length(P3 a);
double LengthXZ(P3 a);
P3 Normalised(P3 a);

// Cubic Bezier through anchors 3s and 3s+3, s running 0 at P0 to 1 at P3.
P3 BezierPoint(const P3& p0, const P3& p1, const P3& p2, const P3& p3, double s);

namespace valley {
constexpr double kMinX = -75, kMaxX = 75, kMinZ = -100, kMaxZ = 100;
// The sun (azimuth and elevation in degrees) and the light's direction.
constexpr double kSunAzimuth = 45.0, kSunElevation = 29.0;
P3 SunDirection();
constexpr P3 kLightDirection{-0.5, -0.75, -0.5};
// The waterfall: spray from (33, 28, -7..-2) along x = 33 - t, y = 28 - t^2.
constexpr double kSprayX = 33.0, kSprayY = 28.0, kSprayZMin = -7.0, kSprayZMax = -2.0;
constexpr double kLipX = 33.6;      // the plateau's edge at the fall
constexpr double kPlateauY = 29.0;  // plateau ground
constexpr double kUpperWaterY = 28.0;
constexpr double kRiverWaterY = 0.0;
constexpr P3 kPoolCentre{26.5, 0.0, -4.5};
// The six positional sounds: three birds, the fall, the river twice.
constexpr std::array<P3, 6> kSoundPositions{{{-5.29, 3.5, -74.21},
                                             {-29.89, 9.0, 58.39},
                                             {-48.45, 6.15, -50.41},
                                             {31.1, 1.25, -2.58},
                                             {-33.0, 0.0, -3.0},
                                             {-10.0, 0.0, -3.0}}};
constexpr std::array<const char*, 6> kSoundNames{
    {"birds", "birds", "birds", "waterfall", "river", "river"}};
}  // namespace valley

// One water strip as the river file holds it: Bezier control points with half-widths.
struct WaterStripPlan {
  std::string texture;
  float textureLength = 10;
  bool closed = false;
  std::vector<std::array<float, 4>> points;  // x, y, z, half-width
};

struct Blob {
  double x, z, radius;
};

class ValleyLayout {
 public:
  explicit ValleyLayout(unsigned long long seed);

  // The design surface: the ground height the terrain grid samples.
  double GroundHeight(double x, double z) const;

  // Horizontal distances to the centre lines of the lower river, the upper river and the pool.
  double RiverDistance(double x, double z) const;
  double UpperRiverDistance(double x, double z) const;
  double PoolDistance(double x, double z) const;
  // Half-width of the water surface near (x, z) (0 away from water).
  bool InWater(double x, double z, double margin) const;

  // The escarpment: its top edge and its foot along x, for a given z.
  double CliffTopX(double z) const;
  double CliffFootX(double z) const;
  bool OnPlateau(double x, double z) const { return x > CliffTopX(z) + 0.5; }
  // 0 at the foot to 1 at the lip: the share of the climb from the valley floor to the plateau.
  double CliffProfile(double x, double z) const;

  // 0..1 weights that decide textures and vegetation.
  double WoodWeight(double x, double z) const;
  double MeadowWeight(double x, double z) const;
  double Variation(double x, double z) const;  // low-frequency noise in [-1, 1]

  const std::vector<WaterStripPlan>& WaterStrips() const { return strips_; }
  const std::vector<Blob>& Woods() const { return woods_; }
  const std::vector<Blob>& Meadows() const { return meadows_; }
  // The sampled centre line of the lower river, from the pool to the west edge.
  const std::vector<P3>& RiverLine() const { return riverLine_; }
  const std::vector<P3>& UpperRiverLine() const { return upperLine_; }

 private:
  Noise noise_;
  std::vector<WaterStripPlan> strips_;
  std::vector<Blob> woods_, meadows_;
  std::vector<P3> riverLine_, upperLine_;
  std::vector<std::vector<std::array<double, 3>>> stripLines_;  // x, z, half-width
  struct WaterChunk {
    std::size_t strip, first, last;
    double minX, maxX, minZ, maxZ, maxHalfWidth;
  };
  std::vector<WaterChunk> waterChunks_;
};

double DistanceToPolyline(const std::vector<P3>& line, double x, double z);
std::vector<P3> SampleStrip(const WaterStripPlan& strip, int stepsPerSegment);
