#pragma once
// Cubic Bezier interpolation of the camera tracks.

#include "math/vector_types.h"

// B(t) = t^3 P0 + 3t^2(1-t) P1 + 3t(1-t)^2 P2 + (1-t)^3 P3: the parameter runs from the last
// control point (t = 0) to the first (t = 1).
void CubicBezierPoint(Vec3& out, float t, const Vec3 controls[4]);
