#pragma once
// View-frustum culling with unnormalised planes: only the sign of a plane test matters.

#include "math/matrix.h"
#include "math/vector_types.h"

class IDirect3DDevice8;

// The six planes of the frustum of view x projection, in the order left, right, top, bottom,
// far, near (c3-c0, c3+c0, c3+c1, c3-c1, c3-c2, c3+c2 of the combined matrix's columns).
void FrustumPlanesFromMatrix(Vec4 planes[6], const Mat4& viewProjection);

// The planes of the device's current view and projection (GetTransform of D3DTS_VIEW and
// D3DTS_PROJECTION); a transform the device cannot report counts as the identity.
void ExtractFrustumPlanes(IDirect3DDevice8* device, Vec4 planes[6]);

// False only when all eight corners lie strictly outside one single plane; a box straddling
// the frustum's edges may be reported visible.
bool BoxInFrustum(const Vec3 corners[8], const Vec4 planes[6]);
