#pragma once
// Soft sprites with alpha: the sun's glow and flare pieces, the waterfall's spray puff and the
// river's water layers. Colour is carried everywhere alpha is not zero and bled beyond it.

#include "image.h"

Image PaintCoronaGlow();   // corona.tga
Image PaintFlareCircle();  // coronacircle.tga
Image PaintFlareRing();    // coronaringa.tga
// smoke.tga: one particle of the waterfall's curtain. The program draws each particle as a
// camera-facing square of half-size 1 (x right, y up) centred on its place on the fall; the
// picture covers only the card below, which the waterfall shader draws alone. The card's top is
// the square's centre row, so a particle that has only just left the lip shows nothing above it.
constexpr double kSprayCardLeft = -0.65, kSprayCardRight = 0.65;
constexpr double kSprayCardTop = -0.2, kSprayCardBottom = -1.0;
constexpr int kSprayTextureWidth = 128, kSprayTextureHeight = 128;
Image PaintSprayStreaks(unsigned long long seed);
// water.tga (0), water2.tga (1, the pool), water3.tga (2, ripples): u runs along the strip and
// tiles; v runs across it and fades out at both banks.
constexpr int kWaterTextureSize = 256;
Image PaintWater(int variant, unsigned long long seed);
