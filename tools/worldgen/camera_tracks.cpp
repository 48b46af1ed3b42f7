#include "camera_tracks.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979;

struct Anchor {
  double x, z;
  double lift;           // above the floor, or the absolute height when `absolute`
  float speed = 0.3f;
  float pause = 0;
  bool hasTarget = false;
  P3 target;
  bool absolute = false;
};

TrackPlan BuildTrack(const char* name, const ValleyLayout& layout, const TerrainGrid& grid,
                     const std::vector<Anchor>& anchors, bool closed, double clearance) {
  TrackPlan t;
  t.name = name;
  t.closed = closed;
  std::vector<P3> pts;
  for (const Anchor& a : anchors)
    pts.push_back({a.x, a.absolute ? a.lift : FloorHeight(layout, grid, a.x, a.z) + a.lift, a.z});
  if (closed) pts.push_back(pts.front());
  const int n = static_cast<int>(pts.size());
  // Catmull-Rom tangents make the handles; a closed track wraps around.
  auto tangent = [&](int i) {
    if (closed) {
      int prev = (i == 0) ? n - 2 : i - 1, next = (i == n - 1) ? 1 : i + 1;
      return (pts[next] - pts[prev]) * 0.5;
    }
    if (i == 0) return pts[1] - pts[0];
    if (i == n - 1) return pts[n - 1] - pts[n - 2];
    return (pts[i + 1] - pts[i - 1]) * 0.5;
  };
  for (int i = 0; i < n; ++i) {
    const Anchor& a = anchors[closed && i == n - 1 ? 0 : i];
    TrackKeyPlan key;
    key.position = pts[i];
    key.speed = a.speed;
    key.pause = (closed && i == n - 1) ? 0 : a.pause;
    key.hasTarget = a.hasTarget;
    if (a.hasTarget) {
      key.target = a.target;
      if (key.target.y < -100)  // a spot given by its height above the floor
        key.target.y = FloorHeight(layout, grid, a.target.x, a.target.z) - (key.target.y + 1000);
    }
    t.keys.push_back(key);
    if (i + 1 < n) {
      TrackKeyPlan h1, h2;
      h1.position = pts[i] + tangent(i) * (1.0 / 3);
      h2.position = pts[i + 1] - tangent(i + 1) * (1.0 / 3);
      h1.speed = h2.speed = a.speed;
      t.keys.push_back(h1);
      t.keys.push_back(h2);
    }
  }
  // Lift the handles of any segment that dips too close to the ground.
  const int segments = (static_cast<int>(t.keys.size()) - 1) / 3;
  for (int s = 0; s < segments; ++s)
    for (int iter = 0; iter < 40; ++iter) {
      double worst = 0;
      for (int k = 0; k <= 64; ++k) {
        P3 p = BezierPoint(t.keys[3 * s].position, t.keys[3 * s + 1].position,
                           t.keys[3 * s + 2].position, t.keys[3 * s + 3].position, k / 64.0);
        worst = std::max(worst, FloorHeight(layout, grid, p.x, p.z) + clearance + 0.2 - p.y);
      }
      if (worst <= 0) break;
      t.keys[3 * s + 1].position.y += worst * 1.4 + 0.1;
      t.keys[3 * s + 2].position.y += worst * 1.4 + 0.1;
    }
  return t;
}

// A target spot `lift` above the floor at (x, z), resolved when the track is built.
P3 Spot(double x, double lift, double z) { return {x, -1000 - lift, z}; }
}  // namespace

double FloorHeight(const ValleyLayout& layout, const TerrainGrid& grid, double x, double z) {
  double y = grid.MeshHeight(x, z);
  if (layout.InWater(x, z, 0)) {
    double water = layout.OnPlateau(x, z) ? valley::kUpperWaterY : valley::kRiverWaterY;
    y = std::max(y, water + 0.5);
  }
  return y;
}

std::vector<P3> SampleTrack(const TrackPlan& track, int stepsPerSegment) {
  std::vector<P3> out;
  const int segments = (static_cast<int>(track.keys.size()) - 1) / 3;
  for (int s = 0; s < segments; ++s)
    for (int k = (s == 0 ? 0 : 1); k <= stepsPerSegment; ++k)
      out.push_back(BezierPoint(track.keys[3 * s].position, track.keys[3 * s + 1].position,
                                track.keys[3 * s + 2].position, track.keys[3 * s + 3].position,
                                static_cast<double>(k) / stepsPerSegment));
  return out;
}

std::vector<TrackPlan> BuildCameraTracks(const ValleyLayout& layout, const TerrainGrid& grid) {
  std::vector<TrackPlan> tracks;
  const double cl = kCameraClearance;
  // 0: low along the river, upstream toward the fall and the sun.
  tracks.push_back(BuildTrack("river flight", layout, grid,
                              {{-60, -8.5, 3.6, 0.3f, 10}, {-50, -5.5, 3.4, 0.32f}, {-38, -3.5, 2.8, 0.34f},
                               {-24, 1.5, 3.2, 0.34f}, {-10, -1.5, 2.8, 0.32f}, {4, -6.5, 3.4, 0.3f},
                               {15, -5.0, 4.5, 0.2f}},
                              false, cl));
  // 1: an arc around the pool, always facing the fall.
  {
    std::vector<Anchor> a;
    const P3 fall{30.5, 15.0, -4.5};
    for (int i = 0; i <= 4; ++i) {
      double ang = (128.0 + 26.0 * i) * kPi / 180;
      Anchor k{24 + 32 * std::cos(ang), -4.5 + 32 * std::sin(ang), 7.0 + (i % 2) * 2.5, 0.22f,
               i == 0 ? 15.0f : 0.0f, true, fall};
      a.push_back(k);
    }
    tracks.push_back(BuildTrack("waterfall arc", layout, grid, a, false, cl));
  }
  // 2: from the north woods over the meadow down to the river.
  tracks.push_back(BuildTrack("meadow glide", layout, grid,
                              {{-44, 44, 5.5, 0.3f, 10}, {-30, 36, 5.0, 0.32f}, {-15, 27, 4.8, 0.32f},
                               {0, 19, 4.8, 0.3f}, {11, 8, 4.6, 0.28f}, {15, 0, 5.0, 0.22f}},
                              false, cl));
  // 3: across the plateau beside the upper river, over the lip and out above the valley.
  tracks.push_back(BuildTrack("over the edge", layout, grid,
                              {{70, 9, 4.0, 0.3f, 10}, {58, 3, 3.5, 0.32f}, {47, 1.5, 3.5, 0.32f},
                               {38, 3, 4.0, 0.3f}, {24, 6, 26.0, 0.32f, 0, false, {}, true},
                               {8, 9, 16.0, 0.34f, 0, false, {}, true},
                               {-10, 10, 9.0, 0.3f, 0, false, {}, true}},
                              false, cl));
  // 4: from the south meadow past the woods and back to the river.
  tracks.push_back(BuildTrack("southern woods", layout, grid,
                              {{20, -44, 4.8, 0.3f, 10}, {5, -36, 4.6, 0.3f}, {-12, -44, 4.6, 0.3f},
                               {-27, -32, 4.6, 0.3f}, {-34, -17, 4.6, 0.3f}, {-26, -8, 4.5, 0.25f}},
                              false, cl));
  // 5: fixed spots along the banks watching a point drift down the river.
  {
    const double xs[6] = {20, 6, -8, -22, -36, -50};
    const double zs[6] = {-5, -7.5, -3.5, 0, -3.5, -6.5};
    std::vector<Anchor> a;
    for (int i = 0; i < 6; ++i) {
      double side = (i % 2 == 0) ? 1 : -1;
      a.push_back({xs[i], zs[i], 0.8, 0.3f, i == 0 ? 5.0f : 0.0f, true,
                   Spot(xs[i] - 10, 5.0, zs[i] + side * 15)});
    }
    tracks.push_back(BuildTrack("river watch", layout, grid, a, false, 0.3));
    tracks.back().fixedCamera = true;
  }
  // 6: fixed spots around the north meadow watching a point circle it.
  {
    std::vector<Anchor> a;
    for (int i = 0; i < 6; ++i) {
      double ang = i * kPi / 3;
      double r = 10;
      a.push_back({-14 + r * std::cos(ang), 28 + r * std::sin(ang), 1.5, 0.25f, 0, true,
                   Spot(-14 + 24 * std::cos(ang + 0.5), 4.5, 28 + 24 * std::sin(ang + 0.5))});
    }
    tracks.push_back(BuildTrack("meadow watch", layout, grid, a, true, 0.5));
    tracks.back().fixedCamera = true;
  }
  // 7: the fish, down the river along its north half and back up along the south half.
  {
    const double xs[5] = {22, 8, -8, -22, -34};
    const double zs[5] = {-4.5, -8.0, -3.5, 0.0, -3.0};
    std::vector<Anchor> a;
    for (int i = 0; i < 5; ++i)
      a.push_back({xs[i], zs[i] + 1.2, -0.45, 0.12f, 0, true, Spot(xs[i] + 2, 4.2, zs[i] + 13), true});
    for (int i = 4; i >= 1; --i)
      a.push_back({xs[i] + 3, zs[i] - 1.2, -0.45, 0.12f, 0, true, Spot(xs[i] + 5, 4.2, zs[i] - 13), true});
    TrackPlan fish = BuildTrack("fish", layout, grid, a, true, -10);
    fish.excludedFromShots = true;
    tracks.push_back(fish);
  }
  // 8, 9: butterflies wandering over the two valley meadows.
  const Blob meadows[2] = {{-14, 28, 9}, {4, -34, 8}};
  for (int m = 0; m < 2; ++m) {
    std::vector<Anchor> a;
    for (int i = 0; i < 7; ++i) {
      double ang = i * 2 * kPi / 7;
      double r = meadows[m].radius * (0.55 + 0.45 * ((i * 37 + m * 11) % 5) / 4.0);
      double x = meadows[m].x + r * std::cos(ang), z = meadows[m].z + r * std::sin(ang);
      a.push_back({x, z, 1.0 + 0.4 * (i % 3), 0.18f, 0, true,
                   Spot(meadows[m].x + 15 * std::cos(ang + 0.3), 4.0, meadows[m].z + 15 * std::sin(ang + 0.3))});
    }
    TrackPlan b = BuildTrack(m == 0 ? "butterfly north" : "butterfly south", layout, grid, a, true, 0.6);
    b.excludedFromShots = true;
    tracks.push_back(b);
  }
  return tracks;
}
