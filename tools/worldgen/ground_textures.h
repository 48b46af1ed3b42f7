#pragma once
// The ground textures of the terrain slots: tileable, 512 x 512, one per slot, with variation
// over the whole tile under the detail so the repeats do not show.

#include "image.h"

Image PaintGroundTexture(unsigned slot, unsigned long long seed);
