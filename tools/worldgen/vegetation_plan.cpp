#include "vegetation_plan.h"

#include <algorithm>
#include <cmath>

#include "camera_tracks.h"

double BillboardAnchorY(double groundY, double scale) {
  // The quad reaches 1.5 x scale below its anchor; the plant's foot is drawn a little above
  // the quad's lower edge, and a small sink keeps it in the ground on a slope.
  return groundY + 1.5 * scale - 0.03 * scale - 0.12;
}

double Slope(const TerrainGrid& grid, double x, double z) {
  double gx = (grid.MeshHeight(x + 1.5, z) - grid.MeshHeight(x - 1.5, z)) / 3;
  double gz = (grid.MeshHeight(x, z + 1.5) - grid.MeshHeight(x, z - 1.5)) / 3;
  return std::hypot(gx, gz);
}

namespace {
bool TooCloseToCamera(const std::vector<P3>& camera, double x, double z, double top,
                      double radius) {
  for (const P3& c : camera) {
    if (c.y > top + 1.0) continue;
    if (std::hypot(c.x - x, c.z - z) < radius + 1.5) return true;
  }
  return false;
}

int TreeKind(const ValleyLayout& layout, double x, double z, double u) {
  const double dR = layout.RiverDistance(x, z);
  if (!layout.OnPlateau(x, z) && dR < 14 && x < 28)
    return u < 0.55 ? 9 : 7;  // willows and poplars by the water
  if (layout.OnPlateau(x, z) || std::fabs(z) > 82 || x < -62) return u < 0.5 ? 5 : 8;
  if (u < 0.4) return 4;
  if (u < 0.62) return 5;
  if (u < 0.78) return 6;
  if (u < 0.9) return 3;
  return 8;
}
}  // namespace

std::vector<P3> CameraPoints(const std::vector<TrackPlan>& tracks) {
  std::vector<P3> camera;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    if (!tracks[t].fixedCamera && !tracks[t].excludedFromShots)
      for (const P3& p : SampleTrack(tracks[t], 48)) camera.push_back(p);
    for (const TrackKeyPlan& k : tracks[t].keys)
      if (k.hasTarget) camera.push_back(k.target);
  }
  return camera;
}

std::vector<BillboardPlan> PlanBillboards(const ValleyLayout& layout, const TerrainGrid& grid,
                                          const std::vector<TrackPlan>& tracks, RandomStream rnd) {
  const std::vector<P3> camera = CameraPoints(tracks);
  std::vector<BillboardPlan> out;
  auto spaced = [&](double x, double z, double minDist, bool treesOnly) {
    for (const BillboardPlan& b : out) {
      if (treesOnly && b.kind < 3) continue;
      if (std::hypot(b.ground.x - x, b.ground.z - z) < minDist) return false;
    }
    return true;
  };
  auto place = [&](int kind, double x, double z, double scale) {
    double g = grid.MeshHeight(x, z);
    BillboardPlan b;
    b.kind = kind;
    b.scale = static_cast<float>(scale);
    b.ground = {x, g, z};
    b.position = {x, BillboardAnchorY(g, scale), z};
    out.push_back(b);
  };
  // Trees: a jittered lattice thinned by the wood weight.
  const double cell = 2.6;
  for (double z = valley::kMaxZ - 2; z > valley::kMinZ + 2; z -= cell)
    for (double x = valley::kMinX + 2; x < valley::kMaxX - 2; x += cell) {
      double px = x + (rnd.Unit() - 0.5) * cell * 0.9, pz = z + (rnd.Unit() - 0.5) * cell * 0.9;
      double w = layout.WoodWeight(px, pz);
      double keep = rnd.Unit();
      double kindRoll = rnd.Unit(), sizeRoll = rnd.Unit();
      // A few lone trees along the banks and across the valley.
      double dR = layout.RiverDistance(px, pz);
      double bank = (dR > 7.5 && dR < 13 && px < 22) ? 0.16 : 0.0;
      double lone = 0.012;
      if (keep > std::max({w * 0.8, bank, lone})) continue;
      if (layout.InWater(px, pz, 2.5)) continue;
      if (Slope(grid, px, pz) > 1.0) continue;
      if (std::fabs(px - layout.CliffTopX(pz)) < 3 && std::fabs(pz + 4.5) < 20) continue;
      int kind = TreeKind(layout, px, pz, kindRoll);
      double scale = kind == 3 ? 2.0 + 1.2 * sizeRoll : 3.6 + 4.2 * sizeRoll;
      if (kind == 8 || kind == 7) scale *= 1.15;
      // Willows stay below the size from which the program holds a billboard still (5), so
      // their strands move in the wind.
      if (kind == 9) scale = 3.9 + 1.0 * sizeRoll;
      double top = grid.MeshHeight(px, pz) + 2 * scale;
      // The quad turns to the camera and reaches out to its scale; most of that is the crown.
      if (TooCloseToCamera(camera, px, pz, top, scale * 0.8)) continue;
      if (!spaced(px, pz, 1.6 + scale * 0.3, true)) continue;
      place(kind, px, pz, scale);
      if (static_cast<int>(out.size()) >= 640) break;
    }
  // Undergrowth: ferns in the woods, reeds by the water, tufts on the meadows' edges.
  for (int i = 0; i < 6000 && static_cast<int>(out.size()) < kMaxBillboards - 40; ++i) {
    double px = rnd.Range(valley::kMinX + 2, valley::kMaxX - 2);
    double pz = rnd.Range(valley::kMinZ + 2, valley::kMaxZ - 2);
    double roll = rnd.Unit(), size = rnd.Unit();
    if (layout.InWater(px, pz, 0.8)) continue;
    if (Slope(grid, px, pz) > 0.8) continue;
    double dR = layout.RiverDistance(px, pz);
    int kind = -1;
    double scale = 1;
    if (!layout.OnPlateau(px, pz) && dR < 8.5 && px < 24 && roll < 0.5) {
      kind = 1;
      scale = 0.8 + 0.5 * size;
    } else if (layout.WoodWeight(px, pz) > 0.5 && roll < 0.35) {
      kind = 2;
      scale = 0.9 + 0.7 * size;
    } else {
      double m = layout.MeadowWeight(px, pz);
      if (m > 0.2 && m < 0.8 && roll < 0.25) {
        kind = 0;
        scale = 0.6 + 0.4 * size;
      } else if (roll < 0.015) {
        kind = 2;
        scale = 0.8 + 0.5 * size;
      }
    }
    if (kind < 0) continue;
    if (!spaced(px, pz, 1.2, false)) continue;
    if (TooCloseToCamera(camera, px, pz, grid.MeshHeight(px, pz) + 2 * scale, scale)) continue;
    place(kind, px, pz, scale);
  }
  return out;
}

std::vector<GrassPatchPlan> PlanGrass(const ValleyLayout& layout, const TerrainGrid& grid,
                                      const std::vector<TrackPlan>& tracks, RandomStream rnd) {
  std::vector<P3> camera = CameraPoints(tracks);
  // The butterflies fly over open ground, not through the tufts.
  for (int b : kButterflyTracks)
    if (b < static_cast<int>(tracks.size()))
      for (const P3& p : SampleTrack(tracks[b], 24)) camera.push_back(p);
  std::vector<GrassPatchPlan> out;
  for (int i = 0; i < 20000 && static_cast<int>(out.size()) < kMaxGrassPatches; ++i) {
    double px = rnd.Range(valley::kMinX + 5, valley::kMaxX - 5);
    double pz = rnd.Range(valley::kMinZ + 5, valley::kMaxZ - 5);
    double roll = rnd.Unit(), countRoll = rnd.Unit();
    double m = layout.MeadowWeight(px, pz);
    // Meadows first; open valley ground away from the woods takes grass too.
    double want =
        m > 0.2 ? 0.8
                : (layout.WoodWeight(px, pz) < 0.2 && !layout.OnPlateau(px, pz) ? 0.1 : 0.004);
    if (roll > want) continue;
    // The blades scatter up to 3.75 units from the centre: keep that far from the water.
    if (layout.InWater(px, pz, 4.5)) continue;
    if (Slope(grid, px, pz) > 0.45) continue;
    if (layout.WoodWeight(px, pz) > 0.5) continue;
    // Tufts stand about 3.4 units tall: keep them out of the camera's way (blades reach 3.75
    // from the centre).
    if (TooCloseToCamera(camera, px, pz, grid.MeshHeight(px, pz) + 3.6, 4.5)) continue;
    // Patches overlap a little so a meadow reads as a sward, not as separate tufts.
    bool clear = true;
    for (const GrassPatchPlan& g : out)
      if (std::hypot(g.centre.x - px, g.centre.z - pz) < 4.0) clear = false;
    if (!clear) continue;
    out.push_back({{px, grid.MeshHeight(px, pz), pz}, 14 + static_cast<int>(countRoll * 12)});
  }
  return out;
}
