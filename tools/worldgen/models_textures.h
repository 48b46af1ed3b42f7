#pragma once
// The model textures: bark and stone (opaque, tileable JPEGs), leaf sprays for crowns and
// bushes, butterfly wings and the fish's skin (cut-outs with alpha, bled so edges stay clean).

#include "image.h"

Image PaintBark(unsigned long long seed);                    // bark.jpg, 256 x 256
Image PaintStone(unsigned long long seed);                   // stone.jpg, 256 x 256
Image PaintLeafSprays(unsigned long long seed, int variant); // leaves1.tga, leaves2.tga, 256 x 128
Image PaintButterflyWings(unsigned long long seed, int variant);  // butterfly1/2.tga, 128 x 64
Image PaintFishSkin(unsigned long long seed);                // fish.tga, 256 x 128
