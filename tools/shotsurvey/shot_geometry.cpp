/*
 * Boils a loaded scene down to simple shapes and measures a point's distance from them.
 * CollectObstacles copies boxes, cylinders, the terrain grid and the water lines out of the saver.
 * ModelClearance and SurfaceClearance read that copy alone, so it must be filled first, and
 * changes made to the scene afterwards do not show in their results. SurfaceClearance takes the
 * ground from GroundHeight, which picks a grid cell and lets CellHeight interpolate inside it.
 */
#include "shot_geometry.h"

#include <algorithm>
#include <cmath>

#include "scene/billboards.h"
#include "scene/nature_saver.h"

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Height of the triangle of the cell (c, r) that holds (x, z), split by the same alternating
// diagonal the terrain's mesh uses.
bool CellHeight(const SceneObstacles& o, int c, int r, float x, float z, float* y) {
  // A cell needs a vertex on its far side, so the last column and row start none. GroundHeight
  // relies on this refusal when it tries neighbours beyond the edge.
  if (c < 0 || r < 0 || c >= o.columns - 1 || r >= o.rows - 1) return false;
  auto at = [&](int cc, int rr) { return o.ground[static_cast<size_t>(rr * o.columns + cc)]; };
  int tri[2][3][2];
  // Odd cells share the edge (c, r+1)-(c+1, r), even ones (c, r)-(c+1, r+1).
  if ((c + r) % 2 == 1) {
    const int a[2][3][2] = {{{c, r + 1}, {c, r}, {c + 1, r}},
                            {{c, r + 1}, {c + 1, r}, {c + 1, r + 1}}};
    std::copy(&a[0][0][0], &a[0][0][0] + 12, &tri[0][0][0]);
  } else {
    const int a[2][3][2] = {{{c, r}, {c + 1, r}, {c + 1, r + 1}},
                            {{c, r + 1}, {c, r}, {c + 1, r + 1}}};
    std::copy(&a[0][0][0], &a[0][0][0] + 12, &tri[0][0][0]);
  }
  for (auto& t : tri) {
    const Vec3 p = at(t[0][0], t[0][1]), q = at(t[1][0], t[1][1]), s = at(t[2][0], t[2][1]);
    // Twice the triangle's signed area seen from above; near zero, the weights below could not be
    // divided by it.
    const float d = (q.z - s.z) * (p.x - s.x) + (s.x - q.x) * (p.z - s.z);
    if (std::fabs(d) < 1e-9f) continue;
    // Weights of p, q and s, which sum to 1. With p (0,0), q (1,0), s (0,1) in x and z, the point
    // (0.25, 0.25) gets 0.5, 0.25 and 0.25. The small negative tolerance keeps rounding from
    // losing a point on a shared edge.
    const float a = ((q.z - s.z) * (x - s.x) + (s.x - q.x) * (z - s.z)) / d;
    const float b = ((s.z - p.z) * (x - s.x) + (p.x - s.x) * (z - s.z)) / d;
    const float g = 1 - a - b;
    if (a >= -1e-5f && b >= -1e-5f && g >= -1e-5f) {
      *y = a * p.y + b * q.y + g * s.y;
      return true;
    }
  }
  return false;
}

float GroundHeight(const SceneObstacles& o, float x, float z) {
  // Without a grid the ground lies so far down that any water surface wins in SurfaceClearance.
  if (o.columns < 2 || o.rows < 2) return -1e9f;
  const Vec3 first = o.ground.front(), last = o.ground.back();
  const float stepX = (last.x - first.x) / static_cast<float>(o.columns - 1);
  // Rows run towards smaller z: with first.z 100, last.z -100 and 5 rows the step is 50, and z =
  // 30 falls in row 1.
  const float stepZ = (first.z - last.z) / static_cast<float>(o.rows - 1);
  const int c = std::clamp(static_cast<int>((x - first.x) / stepX), 0, o.columns - 2);
  const int r = std::clamp(static_cast<int>((first.z - z) / stepZ), 0, o.rows - 2);
  float y = 0;
  // The average spacing only estimates the cell, so its neighbours are tried too, the estimate
  // first.
  for (int dc : {0, -1, 1})
    for (int dr : {0, -1, 1})
      if (CellHeight(o, c + dc, r + dr, x, z, &y)) return y;
  // Reached for points outside the grid, among others: the height of the clamped cell's first
  // vertex stands in.
  return o.ground[static_cast<size_t>(r * o.columns + c)].y;
}

}  // namespace

SceneObstacles CollectObstacles(const CNatureSaver& saver) {
  SceneObstacles o;
  const SceneMap& map = saver.map;
  for (int i = 0; i < map.entryCount; ++i) {
    const MapEntry& e = map.entries[i];
    // Entries on a track are left out, since a box taken once would not follow them.
    if (e.track != -1 || e.model < 0 || e.model >= map.modelCount) continue;
    const CMeshModel& m = map.models[e.model].model;
    const float span = m.boxMax.y - m.boxMin.y;
    // Scales the model to the entry's height: a box 4 tall with height 10 gives 2.5. A flat model
    // keeps its size.
    const float s = span != 0.0f ? e.height / span : 1.0f;
    const Vec3 c((m.boxMin.x + m.boxMax.x) * 0.5f, (m.boxMin.y + m.boxMax.y) * 0.5f,
                 (m.boxMin.z + m.boxMax.z) * 0.5f);
    // The map draws a point p at ((p - c) * s) * rotation + position, rows as vectors.
    Vec3 axis[3];
    for (int k = 0; k < 3; ++k)
      axis[k] = Vec3(e.rotation.m[k][0], e.rotation.m[k][1], e.rotation.m[k][2]);
    for (const ModelMesh& mesh : m.meshes) {
      if (mesh.positions.empty()) continue;
      // Measured from the whole model's centre, not the mesh's own, because scaling and rotation
      // act about that point.
      const float local[3] = {((mesh.boxMin.x + mesh.boxMax.x) * 0.5f - c.x) * s,
                              ((mesh.boxMin.y + mesh.boxMax.y) * 0.5f - c.y) * s,
                              ((mesh.boxMin.z + mesh.boxMax.z) * 0.5f - c.z) * s};
      SceneObstacles::Box b{};
      b.centre = e.position;
      for (int k = 0; k < 3; ++k) {
        b.centre.x += local[k] * axis[k].x;
        b.centre.y += local[k] * axis[k].y;
        b.centre.z += local[k] * axis[k].z;
        // Any scale held in the matrix row moves into the half extents, as ModelClearance needs
        // unit axes to project on.
        const float len = std::sqrt(Dot(axis[k], axis[k]));
        b.axis[k] = len > 0 ? Vec3(axis[k].x / len, axis[k].y / len, axis[k].z / len) : axis[k];
      }
      b.half[0] = (mesh.boxMax.x - mesh.boxMin.x) * 0.5f * s * std::sqrt(Dot(axis[0], axis[0]));
      b.half[1] = (mesh.boxMax.y - mesh.boxMin.y) * 0.5f * s * std::sqrt(Dot(axis[1], axis[1]));
      b.half[2] = (mesh.boxMax.z - mesh.boxMin.z) * 0.5f * s * std::sqrt(Dot(axis[2], axis[2]));
      b.entry = i;
      o.boxes.push_back(b);
    }
  }
  // A billboard's quad spans x in [-1, 1] and y in [-1.5, 0.5] around its anchor, times its
  // scale, and turns about the upright through the anchor.
  const BillboardTable& boards = saver.billboards.table;
  for (int i = 0; i < boards.count; ++i) {
    const BillboardRecord& b = boards.records[i];
    // With scale 2 and the anchor at y = 10, the cylinder has radius 2 and runs from 7 to 11.
    o.cylinders.push_back({b.position.x, b.position.z, b.scale, b.position.y - 1.5f * b.scale,
                           b.position.y + 0.5f * b.scale});
  }
  const Terrain& t = saver.terrain;
  if (t.cells && t.columns >= 2 && t.rows >= 2) {
    o.columns = t.columns;
    o.rows = t.rows;
    for (int k = 0; k < t.columns * t.rows; ++k)
      o.ground.push_back(Vec3(t.cells[k].x, t.cells[k].y, t.cells[k].z));
  }
  for (int s = 0; s < saver.river.stripCount; ++s) {
    const RiverStrip& strip = saver.river.strips[s];
    // Each strip keeps its own line, so no segment joins the end of one to the start of another.
    std::vector<SceneObstacles::WaterPoint> line;
    for (int k = 0; k < strip.controlPointCount; ++k) {
      const RiverControlPoint& p = strip.controlPoints[k];
      line.push_back({p.x, p.y, p.z, p.halfWidth});
    }
    o.water.push_back(line);
  }
  return o;
}

float ModelClearance(const SceneObstacles& o, const Vec3& p) {
  float best = 1e9f;
  for (const SceneObstacles::Box& b : o.boxes) {
    const Vec3 d = Sub(p, b.centre);
    float sum = 0;
    for (int k = 0; k < 3; ++k) {
      // Only the part beyond the box's face counts on each axis. Half extents 2, 1, 1 and offsets
      // 5, 0, 5 leave 3, 0 and 4, a distance of 5.
      const float out = std::fabs(Dot(d, b.axis[k])) - b.half[k];
      if (out > 0) sum += out * out;
    }
    best = std::min(best, std::sqrt(sum));
  }
  for (const SceneObstacles::Cylinder& c : o.cylinders) {
    const float radial = std::max(0.0f, std::hypot(p.x - c.x, p.z - c.z) - c.radius);
    const float vertical = p.y > c.top ? p.y - c.top : (p.y < c.bottom ? c.bottom - p.y : 0.0f);
    best = std::min(best, std::hypot(radial, vertical));
  }
  return best;
}

float SurfaceClearance(const SceneObstacles& o, const Vec3& p) {
  float floor = GroundHeight(o, p.x, p.z);
  // The water strips' control points trace their curves closely enough for a surface test.
  for (const auto& line : o.water)
    for (size_t k = 0; k + 1 < line.size(); ++k) {
      const auto& a = line[k];
      const auto& b = line[k + 1];
      const float dx = b.x - a.x, dz = b.z - a.z;
      const float len2 = dx * dx + dz * dz;
      // Position of the nearest point on the segment, seen from above, held between its ends;
      // coinciding points use the first.
      const float u =
          len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
      const float cx = a.x + u * dx, cz = a.z + u * dz;
      // The width varies along the segment: 4 to 8 at u = 0.25 gives 5.
      const float half = a.halfWidth + u * (b.halfWidth - a.halfWidth);
      if (std::hypot(p.x - cx, p.z - cz) <= half) floor = std::max(floor, a.y + u * (b.y - a.y));
    }
  return p.y - floor;
}
