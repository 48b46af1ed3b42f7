#pragma once
// The bed of a clear mountain stream, seen through its water: sand and silt in drifts, darker
// hollows where it runs deep, and pebbles of many colours whose sizes fall off steeply (a few
// cobbles, many small stones, gravel between), so no one stone size sets a rhythm across it.

#include "image.h"

// Tileable, `size` x `size`, for the terrain slot under the river.
Image PaintRiverBed(int size, unsigned long long seed);
// The pool's rim at the foot of the fall: the same stream bed, coarser, darker and wet, with moss.
Image PaintWetStones(int size, unsigned long long seed);
