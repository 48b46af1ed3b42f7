#pragma once
// Soft sprites with alpha: the sun's glow and flare pieces, the waterfall's spray puff and the
// river's water layers. Colour is carried everywhere alpha is not zero and bled beyond it.

#include "image.h"

Image PaintCoronaGlow();     // corona.tga
Image PaintFlareCircle();    // coronacircle.tga
Image PaintFlareRing();      // coronaringa.tga
// smoke.tga: one particle of the waterfall's curtain. Nothing is drawn above kSprayTopRow (a
// fraction of the height from the top), so a particle leaving the lip shows nothing above it.
constexpr int kSprayTextureSize = 128;
constexpr double kSprayTopRow = 0.45;
Image PaintSprayStreaks(unsigned long long seed);
// water.tga (0), water2.tga (1, the pool), water3.tga (2, ripples): u runs along the strip and
// tiles; v runs across it and fades out at both banks.
constexpr int kWaterTextureSize = 256;
Image PaintWater(int variant, unsigned long long seed);
