#include "camera_tracks.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979;

struct Anchor {
  double x, z;
  double lift;  // above the floor, or the absolute height when `absolute`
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

// Slows a track so that the cursor stays at least `seconds` on every segment: the watching
// camera stands at a segment's spot for as long as the segment lasts.
void PaceForSpots(TrackPlan& t, double seconds) {
  const int segments = (static_cast<int>(t.keys.size()) - 1) / 3;
  // Slowing a segment's keys slows its neighbours' shared anchors too, which only lengthens
  // them: a few rounds settle every segment.
  for (int round = 0; round < 8; ++round) {
    bool slowed = false;
    for (int s = 0; s < segments; ++s) {
      const double now = SegmentSeconds(t, s);
      if (now >= seconds) continue;
      const float k = static_cast<float>(now / seconds * 0.99);
      for (int i = 3 * s; i <= 3 * s + 3; ++i) t.keys[static_cast<size_t>(i)].speed *= k;
      slowed = true;
    }
    if (!slowed) break;
  }
}

// A closed oval of two segments around `centre`, its long axis at `angle` (radians from +x):
// the creature crosses one half while the camera watches from the first spot and the other
// half from the second. Heights are absolute; the speed makes each half last `seconds`.
TrackPlan OvalTrack(const char* name, P3 centre, double angle, double a, double b, double yA,
                    double yB, double seconds, P3 spotA, P3 spotB) {
  const P3 u{std::cos(angle), 0, std::sin(angle)}, v{-std::sin(angle), 0, std::cos(angle)};
  P3 A = centre + u * a, B = centre - u * a;
  A.y = yA;
  B.y = yB;
  const P3 handle = v * (4.0 / 3.0 * b);
  TrackPlan t;
  t.name = name;
  t.closed = true;
  t.excludedFromShots = true;
  auto key = [](P3 p, bool anchor, P3 target) {
    TrackKeyPlan k;
    k.position = p;
    k.hasTarget = anchor;
    if (anchor) k.target = target;
    return k;
  };
  t.keys = {key(A, true, spotA), key(A + handle, false, {}), key(B + handle, false, {}),
            key(B, true, spotB), key(B - handle, false, {}), key(A - handle, false, {}),
            key(A, true, spotA)};
  for (TrackKeyPlan& k : t.keys) k.speed = 1.0f;
  const double longest = std::max(SegmentSeconds(t, 0), SegmentSeconds(t, 1));
  for (TrackKeyPlan& k : t.keys) k.speed = static_cast<float>(longest / seconds);
  return t;
}

// Aims each segment of a riding track a little below the anchor two ahead: a few degrees down,
// never into the ground. Past the end the track is carried on as it last ran, so the final
// segments keep looking ahead instead of down at the spot where they stop.
void LookAhead(TrackPlan& t, const ValleyLayout& layout, const TerrainGrid& grid) {
  const int anchors = (static_cast<int>(t.keys.size()) - 1) / 3 + 1;
  const P3 last = t.keys.back().position, beforeLast = t.keys[t.keys.size() - 4].position;
  for (int a = 0; a + 1 < anchors; ++a) {
    const P3 ahead = a + 2 < anchors ? t.keys[static_cast<size_t>(3 * (a + 2))].position
                                     : last + (last - beforeLast);
    TrackKeyPlan& k = t.keys[static_cast<size_t>(3 * a)];
    k.hasTarget = true;
    k.target = {ahead.x, std::max(FloorHeight(layout, grid, ahead.x, ahead.z) + 0.8, ahead.y - 1.5),
                ahead.z};
  }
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
  // A place beside the lower river: `f` of the way down it from the pool, `side` units to its
  // right bank (negative: its left), across the flow.
  const std::vector<P3>& riverLine = layout.RiverLine();
  auto along = [&](double f) {
    return riverLine[std::min(riverLine.size() - 1,
                              static_cast<size_t>(std::max(0.0, f) * (riverLine.size() - 1)))];
  };
  auto beside = [&](double f, double side) {
    const P3 a = along(f - 0.01), b = along(f + 0.01), c = along(f);
    const P3 d = b - a;
    const double l = std::max(1e-9, LengthXZ(d));
    // Downstream is toward -x: the right bank lies to the north (+z) of the flow.
    return P3{c.x + d.z / l * side, 0, c.z - d.x / l * side};
  };
  // 0: low down the river, away from the fall with the sun behind, crossing from bank to bank so
  // the river winds through the frame on its way out of the valley.
  {
    const double stops[7] = {0.06, 0.16, 0.27, 0.37, 0.48, 0.58, 0.68};
    const double sides[7] = {3.0, -3.0, -1.5, 3.5, -3.0, 2.5, 0.5};
    const double lifts[7] = {4.2, 3.8, 3.5, 3.6, 3.8, 4.2, 5.0};
    std::vector<Anchor> a;
    for (int i = 0; i < 7; ++i) {
      const P3 q = beside(stops[i], sides[i]);
      a.push_back({q.x, q.z, lifts[i], i == 6 ? 0.22f : 0.32f, i == 0 ? 10.0f : 0.0f});
    }
    tracks.push_back(BuildTrack("river flight", layout, grid, a, false, cl));
  }
  // 1: a wide arc around the pool, always facing the fall: far enough out that the cliff's
  // top, the woods on the plateau and the meadow in front share the frame with it.
  {
    std::vector<Anchor> a;
    const P3 fall{30.5, 15.0, -4.5};
    for (int i = 0; i <= 4; ++i) {
      double ang = (132.0 + 24.0 * i) * kPi / 180;
      Anchor k{24 + 42 * std::cos(ang),
               -4.5 + 42 * std::sin(ang),
               8.0 + (i % 2) * 2.5,
               0.22f,
               i == 0 ? 15.0f : 0.0f,
               true,
               fall};
      a.push_back(k);
    }
    tracks.push_back(BuildTrack("waterfall arc", layout, grid, a, false, cl));
  }
  // 2: at eye height down the north meadow from the woods' edge, the tufts in front, toward the
  // gap where the river leaves the valley and the far ridges show, the sun behind.
  tracks.push_back(BuildTrack("meadow glide", layout, grid,
                              {{12, 48, 3.2, 0.3f, 10},
                               {0, 42, 2.9, 0.3f},
                               {-11, 36, 2.8, 0.3f},
                               {-23, 28, 2.8, 0.3f},
                               {-34, 19, 3.2, 0.24f}},
                              false, cl));
  // 3: across the plateau beside the upper river, over the lip and out above the valley.
  tracks.push_back(BuildTrack("over the edge", layout, grid,
                              {{70, 9, 4.0, 0.3f, 10},
                               {58, 3, 3.5, 0.32f},
                               {47, 1.5, 3.5, 0.32f},
                               {38, 3, 4.0, 0.3f},
                               {24, 6, 26.0, 0.32f, 0, false, {}, true},
                               {8, 9, 16.0, 0.34f, 0, false, {}, true},
                               {-10, 10, 9.0, 0.3f, 0, false, {}, true}},
                              false, cl));
  // 4: from the south meadow past the woods and back to the river.
  tracks.push_back(BuildTrack("southern woods", layout, grid,
                              {{20, -44, 4.8, 0.3f, 10},
                               {5, -36, 4.6, 0.3f},
                               {-12, -44, 4.6, 0.3f},
                               {-27, -32, 4.6, 0.3f},
                               {-34, -17, 4.6, 0.3f},
                               {-26, -8, 4.5, 0.25f}},
                              false, cl));
  // The low flights look a few degrees down, toward the track two anchors ahead, so the horizon
  // rides in the upper part of the frame instead of across its middle.
  for (int i : {0, 2, 4}) LookAhead(tracks[static_cast<size_t>(i)], layout, grid);
  // The flights glide: each one lasts over half a minute, so the creatures' short shots stay a
  // small share of the screen time.
  for (TrackPlan& t : tracks)
    for (TrackKeyPlan& k : t.keys) k.speed *= 0.75f;
  // 5: spots on alternating banks, a little upstream of a point drifting down the river's
  // surface, so each looks down the water as it winds away; the point crosses each spot's stretch
  // slowly enough that the camera stays there 9 s or more. (The third spot, on the north bank
  // near the fish, also keeps the tall trees back from the fish's watching spots.)
  {
    std::vector<Anchor> a;
    const double stops[4] = {0.22, 0.32, 0.42, 0.52};
    for (int i = 0; i < 4; ++i) {
      const P3 c = along(stops[i]);
      const double side = (i % 2 == 0) ? 1 : -1;
      const P3 spot = beside(stops[i] - 0.05, side * 6.5);
      a.push_back({c.x, c.z, valley::kRiverWaterY + 0.4, 0.3f, i == 0 ? 5.0f : 0.0f, true,
                   Spot(spot.x, 2.4, spot.z), true});
    }
    // The point stays on the water: nobody sees it, and lifting it over the banks would tip
    // the cameras up into the sky.
    TrackPlan t = BuildTrack("river watch", layout, grid, a, false, -10);
    t.fixedCamera = true;
    PaceForSpots(t, 9.5);
    tracks.push_back(t);
  }
  // 6: a point running down the falls and out across the pool, watched first from the south bank
  // downstream, where the river leads up to the fall (the arc never stands that low or that
  // far down the river), then from the north-west meadow, through a gap in the willows, as the
  // water comes across the pool. The lens is narrow: nearer than about 30 units the fall's
  // curtain fills the frame.
  {
    std::vector<Anchor> a = {{30.5, -5.5, 22.0, 0.3f, 0, true, Spot(-14, 2.4, -9), true},
                             {30.0, -3.0, 9.0, 0.3f, 0, true, Spot(10, 2.2, 20), true},
                             {25.0, -4.5, 1.5, 0.3f, 0, true, Spot(10, 2.2, 20), true},
                             {18.0, -6.5, 1.0, 0.3f, 0, true, Spot(10, 2.2, 20), true}};
    TrackPlan t = BuildTrack("falls watch", layout, grid, a, false, -10);
    t.fixedCamera = true;
    PaceForSpots(t, 9.0);
    tracks.push_back(t);
  }
  // 7: the fish, a short oval under the surface off the north bank, as near the bank as the
  // bed's depth allows; the camera watches from the bank beside it, at eye height.
  {
    const std::vector<P3>& river = layout.RiverLine();
    P3 c = river.front();
    for (const P3& p : river)
      if (std::fabs(p.x + 21) < std::fabs(c.x + 21)) c = p;
    double bank = 0;  // from the centre line to the north bank's water edge
    while (bank < 12 && layout.InWater(c.x, c.z + bank + 0.1, 0)) bank += 0.1;
    const double b = std::clamp(bank * 0.35, 0.6, 1.2), a = 2.8;
    // As near the bank as the bed lets the whole oval stay deep enough for the fish's belly.
    P3 centre{c.x, 0, c.z + std::max(0.0, bank - b - 0.45)};
    auto bedUnder = [&](P3 m) {
      double top = -1e9;
      for (int k = 0; k < 48; ++k) {
        const double t = 2 * kPi * k / 48;
        top = std::max(top, grid.MeshHeight(m.x + a * std::cos(t), m.z + b * std::sin(t)));
      }
      return top;
    };
    while (centre.z > c.z && bedUnder(centre) > -kFishBedDepth) centre.z -= 0.1;
    const double eye = 1.3;
    const double spotZ = c.z + bank + 0.25;
    auto spot = [&](double x) { return P3{x, FloorHeight(layout, grid, x, spotZ) + eye, spotZ}; };
    tracks.push_back(OvalTrack("fish", centre, 0.0, a, b, -kFishPathDepth - 0.01,
                               -kFishPathDepth + 0.01, 8.8, spot(centre.x + 0.8),
                               spot(centre.x - 0.8)));
  }
  // 8, 9: butterflies looping over the two valley meadows, the camera in the loop's middle.
  const Blob meadows[2] = {{-14, 28, 9}, {4, -34, 8}};
  for (int m = 0; m < 2; ++m) {
    const P3 centre{meadows[m].x, 0, meadows[m].z};
    const double angle = m == 0 ? 0.5 : 2.2, a = 3.2, b = 2.2;
    const P3 v{-std::sin(angle), 0, std::cos(angle)};
    auto spot = [&](double side) {
      const P3 q = centre + v * (side * 0.5 * b);
      return P3{q.x, FloorHeight(layout, grid, q.x, q.z) + 1.7, q.z};
    };
    const double g = FloorHeight(layout, grid, centre.x, centre.z);
    tracks.push_back(OvalTrack(m == 0 ? "butterfly north" : "butterfly south", centre, angle, a, b,
                               g + 1.1, g + 1.6, 8.6, spot(-1), spot(1)));
  }
  return tracks;
}

namespace {

// The nearest obstacle to p: its clearance and the level direction that leads away from it.
double NearestObstacle(const WorldContents& contents, P3 p, P3* away) {
  double best = 1e9;
  P3 dir{1, 0, 0};
  for (const ModelBounds& b : contents.models) {
    const P3 d = p - b.centre;
    double sum = 0;
    P3 out{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const double q = d.x * b.axis[k].x + d.y * b.axis[k].y + d.z * b.axis[k].z;
      const double over = std::fabs(q) - b.half[k];
      if (over > 0) {
        sum += over * over;
        out = out + b.axis[k] * (q > 0 ? over : -over);
      }
    }
    const double c = std::sqrt(sum);
    if (c < best) {
      best = c;
      dir = LengthXZ(out) > 1e-6 ? out : d;
    }
  }
  for (const BillboardPlan& b : contents.billboards) {
    const double s = b.scale;
    const double bottom = b.position.y - 1.5 * s, top = b.position.y + 0.5 * s;
    const double h = std::hypot(p.x - b.position.x, p.z - b.position.z);
    const double radial = std::max(0.0, h - s);
    const double vertical = p.y > top ? p.y - top : (p.y < bottom ? bottom - p.y : 0.0);
    const double c = std::hypot(radial, vertical);
    if (c < best) {
      best = c;
      dir = P3{p.x - b.position.x, 0, p.z - b.position.z};
    }
  }
  dir.y = 0;
  const double l = LengthXZ(dir);
  *away = l > 1e-9 ? dir * (1.0 / l) : P3{1, 0, 0};
  return best;
}

constexpr double kClearanceMargin = 0.25;  // aimed for beyond the rule, so float rounding keeps it

// A watching camera's spot that stands too near something steps aside, keeping its height above
// the ground; the nearest clear place on dry land wins.
void MoveSpotClear(P3& spot, const ValleyLayout& layout, const TerrainGrid& grid,
                   const WorldContents& contents) {
  P3 away;
  const double want = kModelClearance + kClearanceMargin;
  if (NearestObstacle(contents, spot, &away) >= want) return;
  const double lift = spot.y - FloorHeight(layout, grid, spot.x, spot.z);
  for (double r = 0.5; r <= 12.0; r += 0.5)
    for (int k = 0; k < 24; ++k) {
      const double angle = k * kPi / 12;
      P3 q{spot.x + r * std::cos(angle), 0, spot.z + r * std::sin(angle)};
      if (!grid.Contains(q.x, q.z) || layout.InWater(q.x, q.z, 0.3)) continue;
      q.y = FloorHeight(layout, grid, q.x, q.z) + lift;
      if (NearestObstacle(contents, q, &away) >= want) {
        spot = q;
        return;
      }
    }
}

// Lifts the handles of any segment that dips nearer the floor than `clearance`.
void LiftOffFloor(TrackPlan& t, const ValleyLayout& layout, const TerrainGrid& grid,
                  double clearance) {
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
}

// Pushes a riding track's curve level and sideways away from whatever it comes too near: each
// pass moves every offending segment's worst point clear, through its handles (or its anchor,
// near the ends), until no point is too near or the passes run out.
void PushCurveClear(TrackPlan& t, const ValleyLayout& layout, const TerrainGrid& grid,
                    const WorldContents& contents) {
  const int segments = (static_cast<int>(t.keys.size()) - 1) / 3;
  const double want = kModelClearance + kClearanceMargin;
  for (int pass = 0; pass < 80; ++pass) {
    bool moved = false;
    for (int s = 0; s < segments; ++s) {
      double worst = want, worstU = 0;
      P3 worstAway;
      for (int k = 0; k <= 48; ++k) {
        const double u = k / 48.0;
        P3 away;
        const P3 p = BezierPoint(t.keys[3 * s].position, t.keys[3 * s + 1].position,
                                 t.keys[3 * s + 2].position, t.keys[3 * s + 3].position, u);
        const double c = NearestObstacle(contents, p, &away);
        if (c < worst) worst = c, worstU = u, worstAway = away;
      }
      if (worst >= want) continue;
      moved = true;
      // Caught between two obstacles a level push swings back and forth: later passes climb.
      const P3 delta = (pass < 40 ? worstAway : P3{0, 1, 0}) * (want - worst + 0.1);
      const double u = worstU;
      const double b1 = 3 * (1 - u) * (1 - u) * u, b2 = 3 * (1 - u) * u * u;
      auto shift = [&](int key, P3 by) {
        t.keys[static_cast<size_t>(key)].position = t.keys[static_cast<size_t>(key)].position + by;
      };
      if (u < 0.12 || u > 0.88) {
        // Near an anchor: move it with both handles beside it, so the track stays smooth.
        const int anchor = u < 0.5 ? 3 * s : 3 * s + 3;
        for (int key = std::max(0, anchor - 1);
             key <= std::min(static_cast<int>(t.keys.size()) - 1, anchor + 1); ++key)
          shift(key, delta);
      } else {
        const double norm = b1 * b1 + b2 * b2;
        shift(3 * s + 1, delta * std::min(3.0, b1 / norm));
        shift(3 * s + 2, delta * std::min(3.0, b2 / norm));
      }
    }
    LiftOffFloor(t, layout, grid, kCameraClearance);
    if (!moved) break;
  }
}

}  // namespace

double ModelClearance(const WorldContents& contents, P3 p) {
  P3 away;
  return NearestObstacle(contents, p, &away);
}

void KeepTracksClear(std::vector<TrackPlan>& tracks, const ValleyLayout& layout,
                     const TerrainGrid& grid, const WorldContents& contents) {
  for (TrackPlan& t : tracks) {
    if (t.fixedCamera || t.excludedFromShots) {
      for (size_t k = 0; k < t.keys.size(); k += 3)
        if (t.keys[k].hasTarget) MoveSpotClear(t.keys[k].target, layout, grid, contents);
      // A closed track's last anchor is its first: both keep one spot.
      if (t.closed && t.keys.size() >= 4 && t.keys.front().hasTarget)
        t.keys.back().target = t.keys.front().target;
    } else {
      PushCurveClear(t, layout, grid, contents);
    }
  }
}

double SegmentSeconds(const TrackPlan& t, int s) {
  const TrackKeyPlan* k = &t.keys[static_cast<size_t>(3 * s)];
  double length = 0;
  std::vector<double> chords;
  P3 prev = k[0].position;
  for (int j = 1; j <= 150; ++j) {
    const P3 p = BezierPoint(k[0].position, k[1].position, k[2].position, k[3].position, j / 150.0);
    chords.push_back(Length(p - prev));
    length += chords.back();
    prev = p;
  }
  // The cursor's speed runs linearly with the distance from the first anchor's to the last's.
  double units = k[0].pause, at = 0;
  for (double c : chords) {
    const double speed = std::max(
        0.01, k[0].speed + (k[3].speed - k[0].speed) * (at + c / 2) / std::max(length, 1e-9));
    units += c / speed;
    at += c;
  }
  return units / 10.0;
}
