#pragma once
// Where the billboards and the grass patches go: woods around the birds, bushes and reeds along
// the banks, grass on the meadows; nothing in the water, on the cliff or in a camera's way.

#include <vector>

#include "random_stream.h"
#include "terrain_grid.h"
#include "world_contents.h"

constexpr int kMaxBillboards = 1000;
constexpr int kMaxGrassPatches = 150;

std::vector<BillboardPlan> PlanBillboards(const ValleyLayout& layout, const TerrainGrid& grid,
                                          const std::vector<TrackPlan>& tracks, RandomStream rnd);
std::vector<GrassPatchPlan> PlanGrass(const ValleyLayout& layout, const TerrainGrid& grid,
                                      const std::vector<TrackPlan>& tracks, RandomStream rnd);
// Where a camera can be: samples of the riding tracks and every target (a watching eye).
std::vector<P3> CameraPoints(const std::vector<TrackPlan>& tracks);
// The height of a billboard's anchor standing on `groundY` (its foot a little sunk for slopes).
double BillboardAnchorY(double groundY, double scale);
double Slope(const TerrainGrid& grid, double x, double z);
