#pragma once
// A top view of the world for review: ground textures shaded by height and slope, water, the
// fall, billboards, grass patches, tracks and the sound positions.

#include "image.h"
#include "terrain_grid.h"
#include "world_contents.h"

Image DrawLayoutMap(const ValleyLayout& layout, const TerrainGrid& grid,
                    const WorldContents& contents);
