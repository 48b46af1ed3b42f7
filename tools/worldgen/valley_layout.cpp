#include "valley_layout.h"

#include <algorithm>
#include <cmath>

#include "image.h"

double Length(P3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
double LengthXZ(P3 a) { return std::sqrt(a.x * a.x + a.z * a.z); }
P3 Normalised(P3 a) {
  double l = Length(a);
  return l > 0 ? a * (1.0 / l) : a;
}

P3 BezierPoint(const P3& p0, const P3& p1, const P3& p2, const P3& p3, double s) {
  double u = 1 - s;
  return p0 * (u * u * u) + p1 * (3 * u * u * s) + p2 * (3 * u * s * s) + p3 * (s * s * s);
}

P3 valley::SunDirection() {
  const double a = kSunAzimuth * 0.017453292, e = kSunElevation * 0.017453292;
  return {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
}

double DistanceToPolyline(const std::vector<P3>& line, double x, double z) {
  double best = 1e30;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    double ax = line[i].x, az = line[i].z, bx = line[i + 1].x, bz = line[i + 1].z;
    double dx = bx - ax, dz = bz - az, l2 = dx * dx + dz * dz;
    double t = l2 > 0 ? std::clamp(((x - ax) * dx + (z - az) * dz) / l2, 0.0, 1.0) : 0.0;
    double px = ax + dx * t - x, pz = az + dz * t - z;
    best = std::min(best, px * px + pz * pz);
  }
  return std::sqrt(best);
}

std::vector<P3> SampleStrip(const WaterStripPlan& strip, int stepsPerSegment) {
  std::vector<P3> out;
  const int segments = (static_cast<int>(strip.points.size()) - 1) / 3;
  auto at = [&](int i) { return P3{strip.points[i][0], strip.points[i][1], strip.points[i][2]}; };
  for (int s = 0; s < segments; ++s)
    for (int k = (s == 0 ? 0 : 1); k <= stepsPerSegment; ++k)
      out.push_back(BezierPoint(at(3 * s), at(3 * s + 1), at(3 * s + 2), at(3 * s + 3),
                                static_cast<double>(k) / stepsPerSegment));
  return out;
}

namespace {
WaterStripPlan Strip(const char* texture, float length, float y,
                     std::vector<std::array<float, 3>> xzw) {
  WaterStripPlan s;
  s.texture = texture;
  s.textureLength = length;
  for (auto& p : xzw) s.points.push_back({p[0], y, p[1], p[2]});
  return s;
}
}  // namespace

ValleyLayout::ValleyLayout(unsigned long long seed) : noise_(seed) {
  using valley::kRiverWaterY;
  // The lower river: from the pool westward, passing the two river sounds at (-10, -3) and
  // (-33, -3); its last, short segment lies beyond the west edge, where it fades.
  WaterStripPlan lower = Strip("water.tga", 20.0f, static_cast<float>(kRiverWaterY),
                               {{24, -4.5f, 4.2f},
                                {16, -4.5f, 0},
                                {10, -8.5f, 0},
                                {2, -7.5f, 4.0f},
                                {-6, -6.5f, 0},
                                {-16, 1, 0},
                                {-24, 0, 4.4f},
                                {-30, -0.75f, 0},
                                {-38, -5, 0},
                                {-46, -6, 4.6f},
                                {-52, -6.75f, 0},
                                {-60, -9, 0},
                                {-66, -14, 4.6f},
                                {-71, -18, 0},
                                {-76, -24, 0},
                                {-84, -30, 4.6f}});
  WaterStripPlan lowerRipples = lower;
  lowerRipples.texture = "water3.tga";
  lowerRipples.textureLength = 15.0f;
  // The pool under the fall, wide and calm.
  WaterStripPlan pool = Strip("water2.tga", 10.0f, static_cast<float>(kRiverWaterY) + 0.02f,
                              {{30.6f, -4.5f, 4.8f},
                               {28.4f, -4.5f, 0},
                               {26.2f, -4.5f, 0},
                               {24, -4.5f, 6.2f},
                               {22.3f, -4.6f, 0},
                               {20.7f, -4.7f, 0},
                               {18.5f, -4.8f, 4.8f}});
  // The upper river across the plateau to the lip of the fall; it fades as it pours over.
  WaterStripPlan upper = Strip("water.tga", 10.0f, static_cast<float>(valley::kUpperWaterY),
                               {{80, -1.5f, 2.2f},
                                {70, -1.5f, 0},
                                {63, -8, 0},
                                {55, -7, 2.4f},
                                {47, -6, 0},
                                {40, -4.5f, 0},
                                {static_cast<float>(valley::kLipX) - 0.4f, -4.5f, 2.6f}});
  strips_ = {lower, lowerRipples, pool, upper};
  riverLine_ = SampleStrip(lower, 48);
  // Dense samples of every strip with its interpolated half-width, for the water test.
  for (const WaterStripPlan& st : strips_) {
    std::vector<std::array<double, 3>> line;
    const int segments = (static_cast<int>(st.points.size()) - 1) / 3;
    for (int g = 0; g < segments; ++g) {
      auto at = [&](int i) { return P3{st.points[i][0], st.points[i][1], st.points[i][2]}; };
      for (int k = 0; k <= 96; ++k) {
        double t = k / 96.0;
        P3 p = BezierPoint(at(3 * g), at(3 * g + 1), at(3 * g + 2), at(3 * g + 3), t);
        double hw = st.points[3 * g][3] + (st.points[3 * g + 3][3] - st.points[3 * g][3]) * t;
        line.push_back({p.x, p.z, hw});
      }
    }
    stripLines_.push_back(line);
    for (std::size_t first = 0; first < line.size(); first += 16) {
      WaterChunk c{stripLines_.size() - 1,
                   first,
                   std::min(line.size(), first + 16),
                   1e9,
                   -1e9,
                   1e9,
                   -1e9,
                   0};
      for (std::size_t i = c.first; i < c.last; ++i) {
        c.minX = std::min(c.minX, line[i][0]);
        c.maxX = std::max(c.maxX, line[i][0]);
        c.minZ = std::min(c.minZ, line[i][1]);
        c.maxZ = std::max(c.maxZ, line[i][1]);
        c.maxHalfWidth = std::max(c.maxHalfWidth, line[i][2]);
      }
      waterChunks_.push_back(c);
    }
  }
  upperLine_ = SampleStrip(upper, 48);

  // Woods where the birds sing, plus groves on the slopes.
  woods_ = {{-5.29, -74.21, 17}, {-29.89, 58.39, 18}, {-48.45, -50.41, 17}, {-62, 70, 16},
            {20, 72, 15},        {25, -62, 14},       {-68, -20, 11},       {50, -55, 14},
            {58, 48, 13},        {10, 40, 9}};
  // Open meadows for grass and butterflies.
  meadows_ = {{-14, 28, 15}, {4, -34, 13}, {50, 20, 11}, {-50, 20, 12}, {-28, -28, 10}};
}

double ValleyLayout::CliffTopX(double z) const {
  const double d = z + 4.5;
  // Bays and spurs along the lip, away from the fall itself, whose lip stays where the spray
  // leaves it.
  const double notches =
      2.2 * noise_.Fractal2(z / 11.0 + 7.5, 3.3, 2) * SmoothStep(9, 16, std::fabs(d));
  return std::min(70.0, valley::kLipX + 0.0045 * d * d + notches);
}

double ValleyLayout::CliffProfile(double x, double z) const {
  const double top = CliffTopX(z), foot = CliffFootX(z);
  if (x <= foot) return 0;
  if (x >= top) return 1;
  // Steepest just under the lip, so the edge is crisp and the face seems to lean out, easing
  // into a slope of fallen rock at the foot.
  const double t = (x - foot) / (top - foot);
  return 1 - std::pow(1 - t, 0.8) * (1 - 0.35 * t * (1 - t));
}

double ValleyLayout::CliffFootX(double z) const {
  return CliffTopX(z) - (2.2 + 12.0 * SmoothStep(8, 30, std::fabs(z + 4.5)));
}

double ValleyLayout::RiverDistance(double x, double z) const {
  return DistanceToPolyline(riverLine_, x, z);
}
double ValleyLayout::UpperRiverDistance(double x, double z) const {
  return DistanceToPolyline(upperLine_, x, z);
}
double ValleyLayout::PoolDistance(double x, double z) const {
  return std::hypot(x - valley::kPoolCentre.x, (z - valley::kPoolCentre.z) * 1.15);
}

bool ValleyLayout::InWater(double x, double z, double margin) const {
  // Runs of samples are rejected by their bounding boxes first: the painter asks this for
  // every step of every ray.
  for (const WaterChunk& c : waterChunks_) {
    const double reach = c.maxHalfWidth + margin;
    if (x < c.minX - reach || x > c.maxX + reach || z < c.minZ - reach || z > c.maxZ + reach)
      continue;
    const auto& strip = stripLines_[c.strip];
    for (std::size_t i = c.first; i < c.last; ++i)
      if (std::hypot(strip[i][0] - x, strip[i][1] - z) < strip[i][2] + margin) return true;
  }
  return false;
}

double ValleyLayout::Variation(double x, double z) const {
  return noise_.Fractal2(x / 23.0 + 100, z / 23.0 + 50, 3);
}

double ValleyLayout::WoodWeight(double x, double z) const {
  double w = 0;
  for (const Blob& b : woods_) {
    double d = std::hypot(x - b.x, z - b.z) / b.radius;
    w = std::max(w, 1 - SmoothStep(0.55, 1.0, d + 0.25 * noise_.Value2(x / 9, z / 9)));
  }
  // Sparse trees up the border slopes.
  double slope = SmoothStep(80, 95, std::fabs(z)) + SmoothStep(-62, -74, x);
  w = std::max(w, 0.45 * Clamp01(slope) * (0.5 + 0.5 * noise_.Value2(x / 7 + 9, z / 7)));
  return Clamp01(w);
}

double ValleyLayout::MeadowWeight(double x, double z) const {
  double w = 0;
  for (const Blob& b : meadows_) {
    double d = std::hypot(x - b.x, z - b.z) / b.radius;
    w = std::max(w, 1 - SmoothStep(0.5, 1.0, d + 0.2 * noise_.Value2(x / 8 + 3, z / 8)));
  }
  return w;
}

double ValleyLayout::GroundHeight(double x, double z) const {
  const double dR = RiverDistance(x, z);
  const double n = noise_.Fractal2(x / 30.0, z / 30.0, 4);
  // The valley floor rises gently away from the river.
  double valleyY = 0.9 + 3.2 * SmoothStep(7, 45, dR) + 1.4 * n * SmoothStep(7, 22, dR);
  // Hills along the north, south and west borders hide the edge of the world; the river keeps
  // a narrow gorge through the west hills, bending so that no straight view leads out of it.
  // (Where two borders meet the higher hill counts, so the corners do not pile up.)
  valleyY += std::max(24.0 * std::pow(SmoothStep(68, 100, std::fabs(z)), 1.2),
                      18.0 * SmoothStep(-50, -75, x) * SmoothStep(5.5, 11, dR));
  // The woods where the birds sing lie in shallow hollows, so the birds sit in the crowns.
  for (int i = 0; i < 3; ++i) {
    const P3& b = valley::kSoundPositions[i];
    valleyY -= 4.5 * (1 - SmoothStep(6, 28, std::hypot(x - b.x, z - b.z)));
  }
  // The plateau and its escarpment.
  const double foot = CliffFootX(z);
  const double s = CliffProfile(x, z);
  const double dU = UpperRiverDistance(x, z);
  double plateauY = valley::kPlateauY + 0.9 * n * SmoothStep(3, 9, dU) +
                    9.0 * SmoothStep(63, 75, x) * SmoothStep(5, 16, dU);
  // The upper river's channel.
  plateauY -= (valley::kPlateauY - 27.0) * (1 - SmoothStep(1.8, 4.6, dU));
  double y = valleyY * (1 - s) + plateauY * s;
  // The lower river's bed, west of the fall.
  if (x < foot) y += (-1.2 - y) * (1 - SmoothStep(3.0, 6.5, dR)) * SmoothStep(foot, foot - 3, x);
  // The pool at the foot of the fall.
  const double dP = PoolDistance(x, z);
  // Its basin reaches beyond the water's soft edge, in a shore that wanders, so the waterline
  // the mesh cuts lies under the faded water and never draws the grid's polygon.
  const double shore = 1.2 * noise_.Value2(x / 3.5 + 41, z / 3.5 + 17);
  if (x < foot + 0.3) y += (-1.6 - y) * (1 - SmoothStep(5.5, 10.5, dP + shore));
  return y;
}
