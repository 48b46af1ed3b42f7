#include "terrain_grid.h"

#include <algorithm>
#include <cmath>

#include "byte_writer.h"
#include "image.h"

const char* GroundTextureName(unsigned slot) {
  static const char* const kNames[kGroundSlotCount] = {
      "Black.bmp",        "meadow.jpg",     "valley_grass.jpg", "dry_grass.jpg",
      "forest_floor.jpg", "moss.jpg",       "dirt.jpg",         "sand.jpg",
      "gravel.jpg",       "river_bed.jpg",  "wet_stones.jpg",   "rock.jpg",
      "scree.jpg"};
  return slot < kGroundSlotCount ? kNames[slot] : "";
}

namespace {
unsigned ChooseSlot(const ValleyLayout& v, double x, double y, double z, double slope) {
  const double wobble = v.Variation(x * 3.1, z * 3.1);
  const double dR = v.RiverDistance(x, z), dP = v.PoolDistance(x, z),
               dU = v.UpperRiverDistance(x, z);
  const bool plateau = v.OnPlateau(x, z);
  if (dP < 6.5 && x < v.CliffFootX(z) + 0.5) return kSlotWetStones;
  if (x < v.CliffFootX(z) && dR < 4.2) return kSlotRiverBed;
  if (plateau && dU < 2.9) return kSlotRiverBed;
  // Faces are rock; the apron of fallen rock lies under them.
  if (slope > 1.0 + 0.1 * wobble) return kSlotRock;
  if (slope > 0.6 || (!plateau && x > v.CliffFootX(z) - 4 - 2 * wobble && x < v.CliffTopX(z) && y > 1.0))
    return kSlotScree;
  if (!plateau && dR < 7.8 + 1.5 * wobble && y < 2.2) return x > 4 ? kSlotGravel : kSlotSand;
  if (v.WoodWeight(x, z) > 0.5) return kSlotForestFloor;
  if (v.MeadowWeight(x, z) > 0.45) return kSlotMeadow;
  if (y > 13 + 3 * wobble && !plateau) return kSlotDryGrass;
  if ((plateau && dU < 7.5) || (dP < 12.5 && !plateau)) return kSlotMoss;
  if (wobble > 0.38) return kSlotDirt;
  return kSlotGrass;
}
}  // namespace

namespace {
// x where the cliff profile reaches `share` of its climb (it rises monotonically).
double ProfileX(const ValleyLayout& layout, double z, double share) {
  double lo = layout.CliffFootX(z), hi = layout.CliffTopX(z);
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (lo + hi);
    (layout.CliffProfile(mid, z) < share ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}
}  // namespace

TerrainGrid::TerrainGrid(const ValleyLayout& layout) : cells_(kColumns * kRows) {
  const double stepX = kSizeX / (kColumns - 1), stepZ = kSizeZ / (kRows - 1);
  for (int r = 0; r < kRows; ++r) {
    const double z = valley::kMaxZ - r * stepZ;
    std::vector<double> xs(kColumns);
    for (int c = 0; c < kColumns; ++c) xs[c] = valley::kMinX + c * stepX;
    const double top = layout.CliffTopX(z), foot = layout.CliffFootX(z);
    if (std::fabs(z + 4.5) < 9) {
      // At the fall the face is nearly vertical. The program lays one texture repeat over three
      // columns whatever their spacing, so one cell over the whole face would stretch the rock
      // six times up the face: columns are gathered onto it instead, spaced by equal shares of
      // the climb, and the cells beside it widen gradually to make room.
      const int cFoot = static_cast<int>((30.0 - valley::kMinX) / stepX);  // the column at x = 30
      const int cTop = cFoot + kFallFaceCells, cValley = cFoot - 3, cPlateau = cTop + 4;
      xs[cFoot] = foot - 0.3;
      for (int k = 1; k < kFallFaceCells; ++k)
        xs[cFoot + k] = ProfileX(layout, z, static_cast<double>(k) / kFallFaceCells);
      xs[cTop] = top + 0.05;
      for (int c = cValley + 1; c < cFoot; ++c)
        xs[c] = xs[cValley] + (xs[cFoot] - xs[cValley]) * (c - cValley) / (cFoot - cValley);
      for (int c = cTop + 1; c < cPlateau; ++c)
        xs[c] = xs[cTop] + (xs[cPlateau] - xs[cTop]) * (c - cTop) / (cPlateau - cTop);
    } else if (top < 70) {
      // Elsewhere the column nearest the lip moves onto it, so the edge is one sharp line that
      // follows the bays and spurs instead of a slope smeared over a cell.
      const int c = static_cast<int>(std::lround((top - valley::kMinX) / stepX));
      if (c > 0 && c + 1 < kColumns && top + 0.05 > xs[c - 1] + 0.5 && top + 0.05 < xs[c + 1] - 0.5) xs[c] = top + 0.05;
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
      if (std::fabs(v.z + 4.5) < 9 && v.x > layout.CliffFootX(v.z) && v.x < layout.CliffTopX(v.z) + 0.2 &&
          layout.UpperRiverDistance(v.x, v.z) > 2.9)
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
  const double stepX = kSizeX / (kColumns - 1), stepZ = kSizeZ / (kRows - 1);
  x = std::clamp(x, valley::kMinX, valley::kMaxX);
  z = std::clamp(z, valley::kMinZ, valley::kMaxZ);
  int c = std::clamp(static_cast<int>((x - valley::kMinX) / stepX), 0, kColumns - 2);
  int r = std::clamp(static_cast<int>((valley::kMaxZ - z) / stepZ), 0, kRows - 2);
  double y = 0;
  // Columns gathered onto the fall's face lie up to a few cells from their regular places.
  for (int dr : {0, -1, 1})
    for (int dc : {0, -1, 1, -2, 2, -3, 3, -4, 4})
      if (TriangleHeight(c + dc, r + dr, x, z, y)) return y;
  return At(c, r).y;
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
