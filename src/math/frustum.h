#pragma once
// View-frustum culling with unnormalised planes: only the sign of a plane test matters.

#include "math/matrix.h"
#include "math/vector_types.h"

// The six planes of the frustum of view x projection, in the order left, right, top, bottom,
// far, near (c3-c0, c3+c0, c3+c1, c3-c1, c3-c2, c3+c2 of the combined matrix's columns).
void FrustumPlanesFromMatrix(Vec4 planes[6], const Mat4& viewProjection);

// False only when all eight corners lie strictly outside one single plane; a box straddling
// the frustum's edges may be reported visible.
bool BoxInFrustum(const Vec3 corners[8], const Vec4 planes[6]);
