#pragma once
// The ground textures of the terrain slots: tileable, 256 x 256, one per slot.

#include "image.h"

Image PaintGroundTexture(unsigned slot, unsigned long long seed);
