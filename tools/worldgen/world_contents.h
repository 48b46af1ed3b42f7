#pragma once
// What the generators decided, kept together for the layout map, the camera tracks and any
// module that adds to the world (see world_module.h).

#include <vector>

#include "valley_layout.h"

struct BillboardPlan {
  int kind = 0;
  P3 position;  // the quad's anchor (1.5 x scale above its bottom edge)
  float scale = 1;
  P3 ground;  // where it stands
};

struct GrassPatchPlan {
  P3 centre;
  int count = 0;
};

struct TrackKeyPlan {
  P3 position;
  float speed = 0.3f;
  float pause = 0;
  bool hasTarget = false;
  P3 target;
};

struct TrackPlan {
  const char* name = "";
  bool closed = false, excludedFromShots = false, fixedCamera = false;
  std::vector<TrackKeyPlan> keys;  // 3n + 1: anchors at 3s, handles between
};

// The bounds of one mesh of a model standing in the map: an oriented box.
struct ModelBounds {
  P3 centre;
  P3 axis[3];      // unit axes
  double half[3];  // half extents along them
};

struct WorldContents {
  std::vector<BillboardPlan> billboards;
  std::vector<GrassPatchPlan> grass;
  std::vector<TrackPlan> tracks;
  std::vector<ModelBounds> models;  // every mesh the modules stood in the map
};
