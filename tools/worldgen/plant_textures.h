#pragma once
// Cut-out plant pictures: the grass blade texture and the ten billboard kinds. Drawn at twice
// the size and scaled down for smooth edges; opaque colour is bled into the transparent texels
// so no dark fringe appears when the texture is filtered.

#include "image.h"

Image PaintGrassBlades(unsigned long long seed);  // grass5.tga (256 x 256), roots at the bottom
Image PaintBillboardPlant(int kind,
                          unsigned long long seed);  // tree00.tga .. tree09.tga, 512 x 512
const char* BillboardKindName(int kind);
