#include "terrain_grid.h"

#include <algorithm>
#include <cmath>

#include "byte_writer.h"
#include "image.h"

const char* GroundTextureName(unsigned slot) {
  static const char* const kNames[kGroundSlotCount] = {
      "Black.bmp",      "meadow.jpg", "valley_grass.jpg", "dry_grass.jpg", "forest_floor.jpg",
      "moss.jpg",       "dirt.jpg",   "sand.jpg",         "gravel.jpg",    "river_bed.jpg",
      "wet_stones.jpg", "rock.jpg",   "scree.jpg"};
  return slot < kGroundSlotCount ? kNames[slot] : "";
}

namespace {
unsigned ChooseSlot(const ValleyLayout& v, double x, double y, double z, double slope) {
  const double wobble = v.Variation(x * 3.1, z * 3.1);
  const double dR = v.RiverDistance(x, z), dP = v.PoolDistance(x, z),
               dU = v.UpperRiverDistance(x, z);
  const bool plateau = v.OnPlateau(x, z);
  if (dP < 7.0 + 1.5 * wobble && x < v.CliffFootX(z) + 0.5) return kSlotWetStones;
  if (x < v.CliffFootX(z) && dR < 4.2) return kSlotRiverBed;
  if (plateau && dU < 2.9) return kSlotRiverBed;
  // Faces are rock, the escarpment's lower slopes too; a narrow apron of fallen rock lies at
  // its foot.
  if (slope > 1.0 + 0.1 * wobble) return kSlotRock;
  const double foot = v.CliffFootX(z);
  if (!plateau && y > 1.0 && x > foot - 2.5 - 1.5 * wobble && x < v.CliffTopX(z))
    return x > foot + 1.5 && slope > 0.45 ? kSlotRock : kSlotScree;
  if (slope > 0.95 + 0.1 * wobble) return kSlotScree;
  if (!plateau && dR < 7.8 + 1.5 * wobble && y < 2.2) return x > 4 ? kSlotGravel : kSlotSand;
  if (v.WoodWeight(x, z) > 0.5) return kSlotForestFloor;
  if (v.MeadowWeight(x, z) > 0.45) return kSlotMeadow;
  if (y > 13 + 3 * wobble && !plateau) return kSlotDryGrass;
  if ((plateau && dU < 7.5) || (dP < 12.5 && !plateau)) return kSlotMoss;
  if (wobble > 0.38) return kSlotDirt;
  return kSlotGrass;
}

// The columns' x along one row (z fixed), spaced by lengths of the ground's profile rather than
// equal steps of x. The program lays one texture repeat over three columns whatever their
// spacing, so on a steep face whose dominant horizontal axis is x (the escarpment) equal steps
// would stretch the rock up the face many times over; spaced by the slope's length, a cell on a
// face carries no more ground than kToleratedStretch level cells. The first and the last column
// stay on the grid's borders.
constexpr double kToleratedStretch = 1.1;

std::vector<double> ColumnsBySlopeLength(const ValleyLayout& layout, double z, int columns) {
  const double step = 0.25;
  const int samples = static_cast<int>((valley::kMaxX - valley::kMinX) / step);
  std::vector<double> length(samples + 1, 0.0);
  double previous = layout.GroundHeight(valley::kMinX, z);
  for (int i = 1; i <= samples; ++i) {
    const double y = layout.GroundHeight(valley::kMinX + i * step, z);
    // Slopes that stretch the texture less than kToleratedStretch count as level, so columns
    // leave level ground only for faces that need them; and only the plateau's escarpment and
    // its fall gather columns: the west hills keep the regular spacing their river gorge and
    // woods were laid out on.
    const double x = valley::kMinX + i * step;
    const double excess = std::max(0.0, std::hypot(step, y - previous) / kToleratedStretch - step);
    length[i] = length[i - 1] + step + excess * SmoothStep(-35, -20, x);
    previous = y;
  }
  std::vector<double> xs(columns);
  int i = 0;
  for (int c = 0; c < columns; ++c) {
    const double want = length[samples] * c / (columns - 1);
    while (i + 1 < samples && length[i + 1] < want) ++i;
    const double t =
        std::clamp((want - length[i]) / std::max(1e-9, length[i + 1] - length[i]), 0.0, 1.0);
    xs[c] = valley::kMinX + (i + t) * step;
  }
  xs.front() = valley::kMinX;
  xs.back() = valley::kMaxX;
  return xs;
}

// Moves the column nearest `x` onto it when that keeps the row in order with room to spare.
void SnapColumn(std::vector<double>& xs, double x) {
  std::size_t best = 1;
  for (std::size_t c = 1; c + 1 < xs.size(); ++c)
    if (std::fabs(xs[c] - x) < std::fabs(xs[best] - x)) best = c;
  if (x > xs[best - 1] + 0.3 && x < xs[best + 1] - 0.3) xs[best] = x;
}
}  // namespace

TerrainGrid::TerrainGrid(const ValleyLayout& layout) : cells_(kColumns * kRows) {
  const double stepZ = kSizeZ / (kRows - 1);
  for (int r = 0; r < kRows; ++r) {
    const double z = valley::kMaxZ - r * stepZ;
    std::vector<double> xs = ColumnsBySlopeLength(layout, z, kColumns);
    const double top = layout.CliffTopX(z);
    if (top < 70) {
      // The lip is one sharp line that follows its bays and spurs, not a slope smeared over a
      // cell; at the fall the foot is sharp too.
      SnapColumn(xs, top + 0.05);
      if (std::fabs(z + 4.5) < 9) SnapColumn(xs, layout.CliffFootX(z) - 0.3);
    }
    for (int c = 0; c < kColumns; ++c) {
      const double x = xs[c];
      const double y = layout.GroundHeight(x, z);
      const double gx = (layout.GroundHeight(x + 2.5, z) - layout.GroundHeight(x - 2.5, z)) / 5;
      const double gz = (layout.GroundHeight(x, z + 2.5) - layout.GroundHeight(x, z - 2.5)) / 5;
      TerrainVertex& v = cells_[r * kColumns + c];
      v.x = static_cast<float>(x);
      v.y = static_cast<float>(y);
      v.z = static_cast<float>(z);
      v.slot = ChooseSlot(layout, x, y, z, std::hypot(gx, gz));
    }
  }
  // Cliff vertices at the fall are rock whatever the slope sampling found.
  for (int r = 0; r < kRows; ++r)
    for (int c = 1; c + 1 < kColumns; ++c) {
      TerrainVertex& v = cells_[r * kColumns + c];
      if (std::fabs(v.z + 4.5) < 9 && v.x > layout.CliffFootX(v.z) &&
          v.x < layout.CliffTopX(v.z) + 0.2 && layout.UpperRiverDistance(v.x, v.z) > 2.9)
        v.slot = kSlotRock;
    }
}

bool TerrainGrid::TriangleHeight(int c, int r, double x, double z, double& y) const {
  if (c < 0 || r < 0 || c >= kColumns - 1 || r >= kRows - 1) return false;
  int tri[2][3][2];
  if ((c + r) % 2 == 1) {
    int a[2][3][2] = {{{c, r + 1}, {c, r}, {c + 1, r}}, {{c, r + 1}, {c + 1, r}, {c + 1, r + 1}}};
    std::copy(&a[0][0][0], &a[0][0][0] + 12, &tri[0][0][0]);
  } else {
    int a[2][3][2] = {{{c, r}, {c + 1, r}, {c + 1, r + 1}}, {{c, r + 1}, {c, r}, {c + 1, r + 1}}};
    std::copy(&a[0][0][0], &a[0][0][0] + 12, &tri[0][0][0]);
  }
  for (auto& t : tri) {
    const TerrainVertex& p = At(t[0][0], t[0][1]);
    const TerrainVertex& q = At(t[1][0], t[1][1]);
    const TerrainVertex& s = At(t[2][0], t[2][1]);
    double d = (q.z - s.z) * (p.x - s.x) + (s.x - q.x) * (p.z - s.z);
    if (std::fabs(d) < 1e-9) continue;
    double a = ((q.z - s.z) * (x - s.x) + (s.x - q.x) * (z - s.z)) / d;
    double b = ((s.z - p.z) * (x - s.x) + (p.x - s.x) * (z - s.z)) / d;
    double g = 1 - a - b;
    const double eps = -1e-6;
    if (a >= eps && b >= eps && g >= eps) {
      y = a * p.y + b * q.y + g * s.y;
      return true;
    }
  }
  return false;
}

double TerrainGrid::MeshHeight(double x, double z) const {
  const double stepZ = kSizeZ / (kRows - 1);
  x = std::clamp(x, valley::kMinX, valley::kMaxX);
  z = std::clamp(z, valley::kMinZ, valley::kMaxZ);
  const int r = std::clamp(static_cast<int>((valley::kMaxZ - z) / stepZ), 0, kRows - 2);
  // Rows keep their z, but columns are spaced by the slope, differently in every row: look for
  // the cells of this row whose x range holds the point.
  double y = 0;
  for (int c = 0; c + 1 < kColumns; ++c) {
    const double lo = std::min(At(c, r).x, At(c, r + 1).x),
                 hi = std::max(At(c + 1, r).x, At(c + 1, r + 1).x);
    if (x < lo - 1e-6 || x > hi + 1e-6) continue;
    if (TriangleHeight(c, r, x, z, y)) return y;
  }
  return At(0, r).y;
}

FileBytes TerrainGrid::EncodeLandFile() const {
  ByteWriter w;
  w.U32(kGroundSlotCount - 1);
  for (unsigned s = 1; s < kGroundSlotCount; ++s) w.CString(GroundTextureName(s));
  w.F32(kSizeX);
  w.F32(kSizeZ);
  w.U32(kColumns);
  w.U32(kRows);
  for (const TerrainVertex& v : cells_) {
    w.U32(v.slot);
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
  }
  return w.Take();
}
