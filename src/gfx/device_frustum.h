#pragma once
// The view frustum of what the device is about to draw, read from its transforms.

#include "math/vector_types.h"
#include "platform/d3d8/d3d8.h"

// The planes of the device's current view and projection (GetTransform of D3DTS_VIEW and
// D3DTS_PROJECTION); a transform the device cannot report counts as the identity.
void ExtractFrustumPlanes(IDirect3DDevice8* device, Vec4 planes[6]);
