#pragma once
// The place where more of the world joins the packs. A module sees the finished layout (terrain,
// water, billboards, grass, tracks) and adds its own files to pack 453; modules run in the order
// WorldModules() lists them, after the scene's own files, each with its own random stream.
//
// To add one: write a class derived from WorldModule in its own file here, and list an instance
// in WorldModules() (world_modules.cpp).

#include <vector>

#include "pack_folder.h"
#include "random_stream.h"
#include "terrain_grid.h"
#include "valley_layout.h"
#include "world_contents.h"

struct WorldModuleContext {
  const ValleyLayout& layout;
  const TerrainGrid& grid;        // MeshHeight gives the ground the program draws
  const WorldContents& contents;  // billboards, grass patches and tracks already placed
  // The bounds of every model a module stands in the map; the camera's tracks keep clear of them.
  std::vector<ModelBounds>& standing;
  PackFolder& pack453;
  RandomStream random;
};

class WorldModule {
 public:
  virtual ~WorldModule() = default;
  virtual const char* Name() const = 0;
  // Adds the module's files; false when one could not be made.
  virtual bool Generate(WorldModuleContext& context) = 0;
};

// Every module, in run order.
std::vector<WorldModule*> WorldModules();
