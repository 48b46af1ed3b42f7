#pragma once
// A painter's view of the generated valley for the loading picture and the program's bitmaps:
// the terrain marched column by column with its own ground textures, water, the sky model,
// the billboards as sprites of their own textures, and the fall's spray.

#include <vector>

#include "image.h"
#include "sky_textures.h"
#include "terrain_grid.h"
#include "world_contents.h"

struct ViewSpec {
  P3 eye;
  double yawDegrees = 0;    // 0 looks along +x, 90 along +z
  double pitchDegrees = 0;  // positive looks up
  double fovDegrees = 60;   // horizontal
};

struct LandscapeAssets {
  const ValleyLayout& layout;
  const TerrainGrid& grid;
  const WorldContents& contents;
  const SkyModel& sky;
  std::vector<Image> ground;  // by slot
  std::vector<Image> plants;  // by billboard kind
};

Image RenderLandscape(const LandscapeAssets& assets, const ViewSpec& view, int width, int height);
