#pragma once
// The terrain as the land file holds it: a grid of vertices with explicit positions and one
// ground texture slot each, sampled from the design surface. Along each row the columns are
// spaced by the length of the slope, so steep faces carry as many cells (and texture) as their
// height needs, and one column sits on the cliff's lip so the edge is sharp.

#include <string>
#include <vector>

#include "image_files.h"
#include "valley_layout.h"

struct TerrainVertex {
  unsigned slot = 1;
  float x = 0, y = 0, z = 0;
};

// Ground textures: file names of slots 1..N (slot 0 is always Black.bmp).
enum GroundSlot : unsigned {
  kSlotBlack = 0,
  kSlotMeadow = 1,
  kSlotGrass,
  kSlotDryGrass,
  kSlotForestFloor,
  kSlotMoss,
  kSlotDirt,
  kSlotSand,
  kSlotGravel,
  kSlotRiverBed,
  kSlotWetStones,
  kSlotRock,
  kSlotScree,
  kGroundSlotCount  // one past the last slot
};
const char* GroundTextureName(unsigned slot);

class TerrainGrid {
 public:
  static constexpr int kColumns = 31;  // x from -75 to 75 in steps of 5
  static constexpr int kRows = 41;     // z from 100 down to -100 in steps of 5
  static constexpr float kSizeX = 150.0f, kSizeZ = 200.0f;

  explicit TerrainGrid(const ValleyLayout& layout);

  const TerrainVertex& At(int column, int row) const { return cells_[row * kColumns + column]; }
  // The height of the triangle mesh the program builds (its checkerboard diagonals), or the
  // nearest border height outside the grid.
  double MeshHeight(double x, double z) const;
  bool Contains(double x, double z) const {
    return x > valley::kMinX && x < valley::kMaxX && z > valley::kMinZ && z < valley::kMaxZ;
  }
  FileBytes EncodeLandFile() const;

 private:
  bool TriangleHeight(int c0, int r0, double x, double z, double& y) const;
  std::vector<TerrainVertex> cells_;
};
