#pragma once
// The model textures: bark and stone (opaque, tileable JPEGs), leaf sprays for crowns and
// bushes, butterfly wings and the fish's skin (cut-outs with alpha, bled so edges stay clean).

#include "image.h"

// bark.jpg, 256 x 512: rows above kBarkTileRows tile up a trunk (v 0 .. kBarkCollarV), the
// rest is the collar at the ground (v kBarkCollarV .. 1), darkest at the bottom.
constexpr int kBarkTileRows = 384;
constexpr double kBarkCollarV = kBarkTileRows / 512.0;
Image PaintBark(unsigned long long seed);
Image PaintEndGrain(unsigned long long seed);                // stumptop.jpg, 128 x 128
Image PaintStone(unsigned long long seed);                   // stone.jpg, 256 x 256
// leaves1.tga, leaves2.tga, 512 x 128: four square sprays side by side (u quarters), from a crown's
// shaded inside (u 0 .. 0.25) to its sunlit outside (u 0.75 .. 1).
constexpr double kLeafSprayWidth = 128;
Image PaintLeafSprays(unsigned long long seed, int variant);
Image PaintButterflyWings(unsigned long long seed, int variant);  // butterfly1/2.tga, 128 x 64
Image PaintFishSkin(unsigned long long seed);                // fish.tga, 256 x 128
