#pragma once
// What the camera must keep clear of, taken from the loaded scene itself: the box of every mesh
// of every standing model, the quad every billboard sweeps as it turns to the camera, and the
// ground and water surfaces as the scene draws them.

#include <vector>

#include "math/vector_types.h"

class CNatureSaver;

struct SceneObstacles {
  struct Box {  // an oriented box: centre, three unit axes, half extents along them
    Vec3 centre;
    Vec3 axis[3];
    float half[3];
    int entry;  // the map entry it belongs to
  };
  struct Cylinder {  // a billboard: upright, around its anchor
    float x, z, radius, bottom, top;
  };
  std::vector<Box> boxes;
  std::vector<Cylinder> cylinders;
  // The terrain grid as loaded (row-major, x y z per vertex) and the water strips' polylines.
  int columns = 0, rows = 0;
  std::vector<Vec3> ground;
  struct WaterPoint {
    float x, y, z, halfWidth;
  };
  std::vector<std::vector<WaterPoint>> water;
};

SceneObstacles CollectObstacles(const CNatureSaver& saver);

// Distance from p to the nearest model bound; 0 when p is inside one.
float ModelClearance(const SceneObstacles& o, const Vec3& p);
// p's height above the higher of the ground and any water surface under it (negative below).
float SurfaceClearance(const SceneObstacles& o, const Vec3& p);
