#pragma once
// The yaw and pitch (degrees) of a direction, as every camera and creature user computes them.

#include "math/vector_types.h"

// Normalises d and writes its heading: pitch = asin(d.y); yaw = atan(d.z / d.x), plus 180 when
// d.x < 0 and plus 360 when d.x > 0 and d.z < 0. Returns false and writes nothing when d has no
// finite, non-zero length. A vertical d (x and z both 0) has no yaw: the yaw is left as it was.
bool HeadingOf(Vec3 d, float* yaw, float* pitch);

// The heading yaw alone of an already normalised direction (same rules as HeadingOf).
bool HeadingYaw(const Vec3& unit, float* yaw);
