/*
 * Paints the scene from a pinhole viewpoint in three passes that share one depth buffer. Each
 * image column first walks a ray outward over the terrain, filling rows from the bottom edge
 * upwards and leaving the rest to the sky. Plant sprites are then tested against the depths the
 * ground left, and write their own. The spray comes last, because it blends over what is already
 * there and writes no depth. GroundColour supplies the land's colour, which the march then lights
 * and fades into the haze.
 */
#include "landscape_render.h"

#include <algorithm>
#include <cmath>

#include "random_stream.h"

namespace {
constexpr double kDeg = 0.017453292519943;
constexpr double kTile = 15.0;  // world units per ground texture repeat (3 cells of 5)

// The blended ground textures at (x, z), sampled at texture position (su, sv) in world units.
Colour GroundColour(const LandscapeAssets& a, double x, double z, double su, double sv) {
  // Row 0 lies at the largest z, so row numbers grow as z falls.
  const double stepZ = TerrainGrid::kSizeZ / (TerrainGrid::kRows - 1);
  // Blend the four surrounding vertices' textures, as the terrain's layers do. Columns are
  // spaced differently in every row: find the one whose span holds x.
  double fr = std::clamp((valley::kMaxZ - z) / stepZ, 0.0, TerrainGrid::kRows - 1.001);
  // The clamp above stops short of the last row, so r + 1 is still a valid row here.
  int r = static_cast<int>(fr);
  double tr = fr - r;
  int c = 0;
  double tc = 0;
  // Span ends are interpolated between the two rows by tr. The last span is accepted whatever x
  // is, and tc is clamped, so a point past either side takes the edge column's texture.
  for (int k = 0; k + 1 < TerrainGrid::kColumns; ++k) {
    const double x0 = a.grid.At(k, r).x * (1 - tr) + a.grid.At(k, r + 1).x * tr;
    const double x1 = a.grid.At(k + 1, r).x * (1 - tr) + a.grid.At(k + 1, r + 1).x * tr;
    if (x <= x1 || k + 2 == TerrainGrid::kColumns) {
      c = k;
      tc = std::clamp((x - x0) / std::max(1e-6, x1 - x0), 0.0, 1.0);
      break;
    }
  }
  Colour acc{0, 0, 0, 1};
  // Bilinear weights, which sum to 1: tc = 0.25 and tr = 0.5 give 0.375, 0.125, 0.375, 0.125. The
  // index arrays below must keep the same corner order.
  const double weights[4] = {(1 - tc) * (1 - tr), tc * (1 - tr), (1 - tc) * tr, tc * tr};
  const int cs[4] = {c, c + 1, c, c + 1}, rs[4] = {r, r, r + 1, r + 1};
  for (int i = 0; i < 4; ++i) {
    const Image& tex = a.ground[a.grid
                                    .At(std::min(cs[i], TerrainGrid::kColumns - 1),
                                        std::min(rs[i], TerrainGrid::kRows - 1))
                                    .slot];
    Colour t = tex.Sample(su / kTile * tex.Width(), sv / kTile * tex.Height(), true);
    acc.r += t.r * weights[i];
    acc.g += t.g * weights[i];
    acc.b += t.b * weights[i];
  }
  return acc;
}
}  // namespace

// The ground and plant images are indexed directly by slot and kind, so the assets must hold one
// for every value that the grid and the billboards use.
Image RenderLandscape(const LandscapeAssets& a, const ViewSpec& view, int width, int height) {
  Image img(width, height);
  // Holds distance along the view axis, not along the ray, so that it compares directly with what
  // project returns. Sky pixels keep 1e9 and hide nothing.
  std::vector<double> depth(static_cast<std::size_t>(width) * height, 1e9);
  // Focal length in pixels: a width of 640 at 60 degrees gives 320 / tan 30 = about 554.
  const double f = (width / 2.0) / std::tan(view.fovDegrees * kDeg / 2);
  // Pitch slides the horizon row instead of tilting the camera. Uprights therefore stay vertical,
  // and one column keeps a single compass bearing, which the march depends on.
  const double horizon = height / 2.0 + f * std::tan(view.pitchDegrees * kDeg);
  const double yaw = view.yawDegrees * kDeg;
  const P3 light = Normalised(valley::kLightDirection * -1.0);
  const Colour haze = a.sky.Look({std::cos(yaw), 0.02, std::sin(yaw)});
  auto skyAt = [&](int px, int py) {
    double ang = yaw - std::atan((px + 0.5 - width / 2.0) / f);
    double e = std::atan((horizon - py - 0.5) / f);
    return a.sky.Look({std::cos(ang) * std::cos(e), std::sin(e), std::sin(ang) * std::cos(e)});
  };
  for (int px = 0; px < width; ++px) {
    const double delta = std::atan((px + 0.5 - width / 2.0) / f);
    const double ang = yaw - delta;
    // perp turns ray length into view depth: 30 degrees off centre, d = 100 gives 86.6. Without it
    // flat ground would bow towards the sides.
    const double dx = std::cos(ang), dz = std::sin(ang), perp = std::cos(delta);
    int lowest = height;  // rows at and below are filled
    // Near to far, so nearer ground claims its rows first. The step grows with distance, from
    // about 0.04 at the start to 0.44 at d = 100, as far detail covers fewer pixels.
    for (double d = 0.3; d < 450 && lowest > 0; d += 0.04 + d * 0.004) {
      const double x = view.eye.x + dx * d, z = view.eye.z + dz * d;
      if (!a.grid.Contains(x, z)) break;
      double y = a.grid.MeshHeight(x, z);
      bool water = false;
      if (a.layout.InWater(x, z, -0.5)) {
        double level = a.layout.OnPlateau(x, z) ? valley::kUpperWaterY : valley::kRiverWaterY;
        // Ground standing more than 0.05 above the water level stays land.
        if (level > y - 0.05) {
          y = level;
          water = true;
        }
      }
      const double dp = d * perp;
      // With the eye 2 above the ground, dp = 20 and f = 554, the point falls about 55 rows below
      // the horizon.
      int row = static_cast<int>(std::floor(horizon - (y - view.eye.y) / dp * f));
      // Nearer ground already covers this row, so the sample is hidden and its shading is skipped.
      if (row >= lowest) continue;
      Colour c;
      bool face = false;
      double lit = 1;
      if (water) {
        // The sky's reflection over a dark green-blue body, brighter at grazing angles.
        double grazing = Clamp01(1 - (view.eye.y - y) / (dp + 1) * 3);
        // The downward slope of the view is used as an upward one, which mirrors the ray in a
        // level surface.
        Colour sky = a.sky.Look({dx, (view.eye.y - y) / dp, dz});
        c = Mix({0.1, 0.22, 0.25}, sky, 0.35 + 0.45 * grazing);
      } else {
        // Height differences across 1.2 units, hence the division by 1.2 in the normal.
        double gx = a.grid.MeshHeight(x + 0.6, z) - a.grid.MeshHeight(x - 0.6, z);
        double gz = a.grid.MeshHeight(x, z + 0.6) - a.grid.MeshHeight(x, z - 0.6);
        P3 n = Normalised({-gx / 1.2, 1.0, -gz / 1.2});
        lit = 0.55 + 0.6 * std::max(0.0, n.x * light.x + n.y * light.y + n.z * light.z);
        // Like the program's mesh, a steep face facing along x takes its texture up the face
        // (u from the height) and along it, not from the ground plan, which would smear it.
        face = std::fabs(n.x) > std::max(n.y, std::fabs(n.z));
        c = Scale(GroundColour(a, x, z, face ? y : x, z), lit);
      }
      const double fog = Clamp01(1 - std::exp(-d / 260));
      c = Mix(c, haze, fog);
      // Filling down to the last filled row closes the gap between two samples of the march.
      for (int py = std::max(0, row); py < lowest; ++py) {
        if (face) {
          // One step of the march covers many rows of a face: each row takes its own height.
          const double rowY = view.eye.y + (horizon - py - 0.5) * dp / f;
          c = Mix(Scale(GroundColour(a, x, z, rowY, z), lit), haze, fog);
        }
        img.At(px, py) = c;
        depth[static_cast<std::size_t>(py) * width + px] = dp;
      }
      lowest = std::max(0, row);
    }
    for (int py = 0; py < lowest; ++py) img.At(px, py) = skyAt(px, py);
  }
  const P3 forward{std::cos(yaw), 0, std::sin(yaw)}, right{std::sin(yaw), 0, -std::cos(yaw)};
  // Returns false for points behind or nearer than 0.5, with sx and sy left unset. Points outside
  // the picture still succeed, so callers clip.
  auto project = [&](P3 p, double& sx, double& sy, double& dp) {
    P3 rel = p - view.eye;
    dp = rel.x * forward.x + rel.z * forward.z;
    if (dp < 0.5) return false;
    sx = width / 2.0 + f * (rel.x * right.x + rel.z * right.z) / dp;
    sy = horizon - (rel.y) / dp * f;
    return true;
  };
  // Billboards, far to near, alpha-tested against the terrain's depth.
  std::vector<const BillboardPlan*> boards;
  for (const BillboardPlan& b : a.contents.billboards) boards.push_back(&b);
  std::sort(boards.begin(), boards.end(), [&](const BillboardPlan* p, const BillboardPlan* q) {
    return Length(p->position - view.eye) > Length(q->position - view.eye);
  });
  for (const BillboardPlan* b : boards) {
    double sx, sy, dp;
    if (!project(b->position, sx, sy, dp)) continue;
    const Image& tex = a.plants[b->kind];
    const double half = b->scale * f / dp;
    // The sprite is 2 * scale square, with its position a quarter of the way down: scale 4 reaches
    // 2 above and 6 below.
    const double top = sy - 0.5 * b->scale * f / dp, bottom = sy + 1.5 * b->scale * f / dp;
    const double fog = Clamp01(1 - std::exp(-dp / 260));
    for (int py = std::max(0, static_cast<int>(top));
         py < std::min(height, static_cast<int>(bottom) + 1); ++py)
      for (int px = std::max(0, static_cast<int>(sx - half));
           px < std::min(width, static_cast<int>(sx + half) + 1); ++px) {
        double u = (px + 0.5 - (sx - half)) / (2 * half), v = (py + 0.5 - top) / (bottom - top);
        if (u < 0 || u > 1 || v < 0 || v > 1) continue;
        Colour t = tex.Sample(u * tex.Width() - 0.5, v * tex.Height() - 0.5, false);
        std::size_t i = static_cast<std::size_t>(py) * width + px;
        // Texels that pass are drawn opaque and record their depth, so they also hide spray behind
        // them.
        if (t.a < 0.5 || dp >= depth[i]) continue;
        img.At(px, py) = Mix(Scale(t, 0.9), haze, fog);
        depth[i] = dp;
      }
  }
  // The fall's spray: soft puffs along its curve.
  RandomStream rnd(0x73707261ull);
  // Each puff draws theta first and z second from a fixed seed; changing the order or number of
  // draws changes the picture.
  for (int i = 0; i < 500; ++i) {
    double theta = rnd.Unit() * 5.6;
    P3 p{valley::kSprayX - theta, valley::kSprayY - theta * theta,
         rnd.Range(valley::kSprayZMin, valley::kSprayZMax)};
    double sx, sy, dp;
    if (!project(p, sx, sy, dp)) continue;
    // Puffs widen as they fall, from 0.6 units at theta 0 to 2.56 at 5.6.
    double r = (0.6 + 0.35 * theta) * f / dp;
    for (int py = std::max(0, static_cast<int>(sy - r));
         py < std::min(height, static_cast<int>(sy + r) + 1); ++py)
      for (int px = std::max(0, static_cast<int>(sx - r));
           px < std::min(width, static_cast<int>(sx + r) + 1); ++px) {
        double d = std::hypot(px + 0.5 - sx, py + 0.5 - sy) / r;
        // The allowance of 2 lets puffs show slightly behind a surface, so the ground does not cut
        // them off sharply.
        if (d > 1 || dp >= depth[static_cast<std::size_t>(py) * width + px] + 2) continue;
        img.Paint(px, py, {0.93, 0.96, 1.0}, 0.16 * (1 - d) * (1 - d));
      }
  }
  return img;
}
