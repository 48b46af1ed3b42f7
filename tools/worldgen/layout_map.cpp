/*
 * Paints the map in layers, each over the one before, so the order of the blocks decides what
 * stays visible. The base gives every pixel a shaded ground colour with contour lines. Water,
 * grass, billboards, the fall, tracks and sound positions follow as soft dots and strokes.
 * MapCanvas does the conversion from world x and z to pixels for these marks, while the base pass
 * runs the same mapping backwards from pixel centres.
 */
#include "layout_map.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kPixelsPerUnit = 4;
// Indexed directly by a grid vertex's slot, so the entries must stay in slot order.
const Colour kSlotColours[kGroundSlotCount] = {
    {0, 0, 0},         {0.45, 0.7, 0.25}, {0.35, 0.58, 0.22}, {0.65, 0.62, 0.35},
    {0.3, 0.35, 0.18}, {0.25, 0.45, 0.2}, {0.5, 0.38, 0.25},  {0.85, 0.78, 0.55},
    {0.6, 0.58, 0.52}, {0.4, 0.36, 0.3},  {0.35, 0.38, 0.36}, {0.5, 0.48, 0.46},
    {0.62, 0.6, 0.56}};

// Positions are given in world units, but radii and widths in pixels; callers multiply by
// kPixelsPerUnit where a mark should have a true size.
struct MapCanvas {
  Image image;
  int Px(double x) const {
    return static_cast<int>(std::lround((x - valley::kMinX) * kPixelsPerUnit));
  }
  // z is flipped so that the largest z is the top row: 10 units below kMaxZ is row 40.
  int Py(double z) const {
    return static_cast<int>(std::lround((valley::kMaxZ - z) * kPixelsPerUnit));
  }
  void Dot(double x, double z, double radius, const Colour& c) {
    int cx = Px(x), cy = Py(z), r = static_cast<int>(std::ceil(radius)) + 1;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        double d = std::hypot(dx, dy);
        // Gives a soft rim one pixel wide: radius 3 is solid to 2.5, half covered at 3 and gone at
        // 3.5.
        image.Paint(cx + dx, cy + dy, c, Clamp01(radius + 0.5 - d));
      }
  }
  void Line(double x0, double z0, double x1, double z1, const Colour& c, double width) {
    double len = std::hypot(x1 - x0, z1 - z0) * kPixelsPerUnit;
    // Two dots per pixel of length leave no gaps. The minimum of 1 keeps a zero-length line from
    // dividing by zero. width serves as the dot radius, so a stroke is about twice that across.
    int n = std::max(1, static_cast<int>(len * 2));
    for (int i = 0; i <= n; ++i) {
      double t = static_cast<double>(i) / n;
      Dot(x0 + (x1 - x0) * t, z0 + (z1 - z0) * t, width, c);
    }
  }
};
}  // namespace

Image DrawLayoutMap(const ValleyLayout& layout, const TerrainGrid& grid,
                    const WorldContents& contents) {
  MapCanvas m{Image(static_cast<int>((valley::kMaxX - valley::kMinX) * kPixelsPerUnit),
                    static_cast<int>((valley::kMaxZ - valley::kMinZ) * kPixelsPerUnit))};
  const double stepX = TerrainGrid::kSizeX / (TerrainGrid::kColumns - 1);
  const double stepZ = TerrainGrid::kSizeZ / (TerrainGrid::kRows - 1);
  P3 light = Normalised(valley::kLightDirection * -1.0);
  for (int py = 0; py < m.image.Height(); ++py)
    for (int px = 0; px < m.image.Width(); ++px) {
      double x = valley::kMinX + (px + 0.5) / kPixelsPerUnit;
      double z = valley::kMaxZ - (py + 0.5) / kPixelsPerUnit;
      double y = grid.MeshHeight(x, z);
      // The samples lie one unit apart, so the difference is already the slope.
      double gx = (grid.MeshHeight(x + 0.5, z) - grid.MeshHeight(x - 0.5, z));
      double gz = (grid.MeshHeight(x, z + 0.5) - grid.MeshHeight(x, z - 0.5));
      P3 n = Normalised({-gx, 1.0, -gz});
      double shade = 0.45 + 0.65 * std::max(0.0, n.x * light.x + n.y * light.y + n.z * light.z);
      // Takes the nearest vertex's slot as if columns were evenly spaced, without blending, so
      // texture borders are approximate.
      int c = std::clamp(static_cast<int>(std::lround((x - valley::kMinX) / stepX)), 0,
                         TerrainGrid::kColumns - 1);
      int r = std::clamp(static_cast<int>(std::lround((valley::kMaxZ - z) / stepZ)), 0,
                         TerrainGrid::kRows - 1);
      Colour col = Scale(kSlotColours[grid.At(c, r).slot], shade);
      // Contour lines every 4 units.
      double f = y / 4.0 - std::floor(y / 4.0);
      // Darkens the lowest 0.24 units of each 4-unit band: y = 8.1 gives f = 0.025 and is
      // darkened, y = 9 gives 0.25 and is not. Lines look thinner on steep ground.
      if (f < 0.06) col = Scale(col, 0.7);
      m.image.At(px, py) = col;
    }
  for (const WaterStripPlan& s : layout.WaterStrips()) {
    std::vector<P3> line = SampleStrip(s, 24);
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
      m.Line(line[i].x, line[i].z, line[i + 1].x, line[i + 1].z, {0.2, 0.45, 0.85}, 3.0);
  }
  for (const GrassPatchPlan& g : contents.grass)
    m.Dot(g.centre.x, g.centre.z, 3.75 * kPixelsPerUnit * 0.6, {0.7, 0.95, 0.3});
  for (const BillboardPlan& b : contents.billboards) {
    Colour c = b.kind < 3 ? Colour{0.55, 0.8, 0.3} : Colour{0.05, 0.25, 0.05};
    m.Dot(b.position.x, b.position.z, b.kind < 3 ? 1.2 : b.scale * 0.45 * kPixelsPerUnit, c);
  }
  // The fall: the spray's path from the lip down to the pool.
  for (double t = 0; t < 5.6; t += 0.1)
    m.Line(valley::kSprayX - t, valley::kSprayZMin, valley::kSprayX - t, valley::kSprayZMax,
           {0.9, 0.95, 1.0}, 1.0);
  const Colour trackColours[3] = {{1, 0.3, 0.2}, {1, 0.9, 0.1}, {0.9, 0.2, 0.9}};
  for (const TrackPlan& t : contents.tracks) {
    // Exclusion from shots takes precedence over a fixed camera.
    const Colour& c =
        t.excludedFromShots ? trackColours[2] : (t.fixedCamera ? trackColours[1] : trackColours[0]);
    // Neighbouring segments share an end key, so 7 keys make 2 segments. An empty track gives -1 /
    // 3, which truncates to 0.
    int segments = (static_cast<int>(t.keys.size()) - 1) / 3;
    P3 prev = t.keys.empty() ? P3{} : t.keys[0].position;
    for (int s = 0; s < segments; ++s) {
      for (int k = 1; k <= 32; ++k) {
        P3 p = BezierPoint(t.keys[3 * s].position, t.keys[3 * s + 1].position,
                           t.keys[3 * s + 2].position, t.keys[3 * s + 3].position, k / 32.0);
        m.Line(prev.x, prev.z, p.x, p.z, c, 1.2);
        // prev carries over into the next segment, which starts at the key where this one ended.
        prev = p;
      }
      const TrackKeyPlan& key = t.keys[3 * s];
      if (key.hasTarget) {
        // The larger white dot goes first and remains as a rim around the coloured one.
        m.Dot(key.target.x, key.target.z, 4, {1, 1, 1});
        m.Dot(key.target.x, key.target.z, 2.5, c);
      }
    }
  }
  for (const P3& s : valley::kSoundPositions) {
    m.Dot(s.x, s.z, 7, {1, 1, 1});
    m.Dot(s.x, s.z, 4.5, {0.1, 0.1, 0.9});
  }
  return m.image;
}
