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
  if (slope > 1.4) return kSlotRock;
  if (slope > 0.95 + 0.1 * wobble) return kSlotScree;
  if (!plateau && dR < 7.8 + 1.5 * wobble && y < 2.2) return x > 4 ? kSlotGravel : kSlotSand;
  if (v.WoodWeight(x, z) > 0.5) return kSlotForestFloor;
  if (v.MeadowWeight(x, z) > 0.45) return kSlotMeadow;
  if (y > 13 + 3 * wobble && !plateau) return kSlotDryGrass;
  if ((plateau && dU < 7.5) || (dP < 12.5 && !plateau)) return kSlotMoss;
  if (wobble > 0.38) return kSlotDirt;
  return kSlotGrass;
}
}  // namespace

TerrainGrid::TerrainGrid(const ValleyLayout& layout) : cells_(kColumns * kRows) {
  const double stepX = kSizeX / (kColumns - 1), stepZ = kSizeZ / (kRows - 1);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      double x = valley::kMinX + c * stepX;
      double z = valley::kMaxZ - r * stepZ;
      // At the fall the regular grid would smear the cliff over a whole cell: move the column
      // nearest the lip onto it and the one before onto the cliff's foot.
      if (std::fabs(z + 4.5) < 9) {
        const double top = layout.CliffTopX(z), foot = layout.CliffFootX(z);
        if (std::fabs(x - top) < stepX / 2) x = top + 0.05;
        else if (std::fabs(x - foot) < stepX / 2 + 0.5 && x < foot) x = foot - 0.3;
      }
      const double y = layout.GroundHeight(x, z);
      const double gx = (layout.GroundHeight(x + 2.5, z) - layout.GroundHeight(x - 2.5, z)) / 5;
      const double gz = (layout.GroundHeight(x, z + 2.5) - layout.GroundHeight(x, z - 2.5)) / 5;
      TerrainVertex& v = cells_[r * kColumns + c];
      v.x = static_cast<float>(x);
      v.y = static_cast<float>(y);
      v.z = static_cast<float>(z);
      v.slot = ChooseSlot(layout, x, y, z, std::hypot(gx, gz));
    }
  // Cliff vertices at the fall are rock whatever the slope sampling found.
  for (int r = 0; r < kRows; ++r)
    for (int c = 1; c + 1 < kColumns; ++c) {
      TerrainVertex& v = cells_[r * kColumns + c];
      if (std::fabs(v.z + 4.5) < 9 && std::fabs(v.x - layout.CliffTopX(v.z)) < 0.2 &&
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
  for (int dc : {0, -1, 1})
    for (int dr : {0, -1, 1})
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
