#pragma once
// The model textures: bark and stone (opaque, tileable JPEGs), leaf sprays for crowns and
// bushes, butterfly wings and the fish's skin (cut-outs with alpha, bled so edges stay clean).

#include "image.h"

// bark.jpg, 256 x 512: rows above kBarkTileRows tile up a trunk (v 0 .. kBarkCollarV), the
// rest is the collar at the ground (v kBarkCollarV .. 1), darkest at the bottom.
constexpr int kBarkTileRows = 384;
constexpr double kBarkCollarV = kBarkTileRows / 512.0;
Image PaintBark(unsigned long long seed);
Image PaintEndGrain(unsigned long long seed);  // stumptop.jpg, 128 x 128
Image PaintStone(unsigned long long seed);     // stone.jpg, 256 x 256
// leaves1.tga, leaves2.tga, 512 x 128: four square sprays side by side (u quarters), from a crown's
// shaded inside (u 0 .. 0.25) to its sunlit outside (u 0.75 .. 1).
constexpr double kLeafSprayWidth = 128;
Image PaintLeafSprays(unsigned long long seed, int variant);

// A rectangle of a creature texture and the flat piece of model it covers: texel (u, v) shows
// the point (x0 + (u - u0) / (u1 - u0) * (x1 - x0), y0 + (v - v0) / (v1 - v0) * (y1 - y0)) of
// the piece, so the painter and the shape builder agree on every point of a wing or a fin.
struct TexturePiece {
  double x0, x1, y0, y1;  // model units (for a wing: x along the body, y away from it)
  double u0, u1, v0, v1;  // texture coordinates
  double U(double x) const { return u0 + (x - x0) / (x1 - x0) * (u1 - u0); }
  double V(double y) const { return v0 + (y - y0) / (y1 - y0) * (v1 - v0); }
  double X(double u) const { return x0 + (u - u0) / (u1 - u0) * (x1 - x0); }
  double Y(double v) const { return y0 + (v - v0) / (v1 - v0) * (y1 - y0); }
};

// butterfly1..3.tga, 256 x 256: the left fore wing and hind wing side by side (the right wings
// are their mirror images), their roots at the body (y = 0), and below them the body's strip: u
// along the body from the tail to the head, v round it from the back to the belly. Transparent
// rows keep the pieces apart in the smaller mip levels.
constexpr int kButterflyVariants = 3;
constexpr TexturePiece kForeWing{-0.16, 0.5, 0.0, 1.0, 0.0, 0.5, 0.0, 0.74};
constexpr TexturePiece kHindWing{-0.7, 0.16, 0.0, 0.78, 0.5, 1.0, 0.0, 0.74};
constexpr double kButterflyBodyV0 = 0.8, kButterflyBodyV1 = 1.0;
// The body's extent along x, head forward.
constexpr double kButterflyTail = -0.44, kButterflyHead = 0.36;
Image PaintButterflyWings(unsigned long long seed, int variant);

// fish.tga, 512 x 256: the body in u 0 .. kFishBodyU (tail to head) with v from the back (0) to
// the belly (1), both flanks alike; the fins to the right of it, each a piece whose x runs from
// the fin's root (0) to its edge (1) and y across the root from front (0) to back (1).
constexpr double kFishBodyU = 0.75;
constexpr TexturePiece kFishTailFin{0, 1, 0, 1, 0.77, 0.995, 0.01, 0.39};
constexpr TexturePiece kFishDorsalFin{0, 1, 0, 1, 0.77, 0.995, 0.41, 0.6};
constexpr TexturePiece kFishPairedFin{0, 1, 0, 1, 0.77, 0.995, 0.62, 0.79};  // pectoral, pelvic
constexpr TexturePiece kFishAnalFin{0, 1, 0, 1, 0.77, 0.995, 0.81, 0.99};    // anal, adipose
Image PaintFishSkin(unsigned long long seed);
