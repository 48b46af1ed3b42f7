/*
 * Combines the device's view and projection into one matrix and derives the six planes from that.
 */
#include "gfx/device_frustum.h"

#include <cstring>

#include "math/frustum.h"
#include "math/matrix.h"

void ExtractFrustumPlanes(IDirect3DDevice8* device, Vec4 planes[6]) {
  D3DMATRIX view{}, projection{};
  for (int i = 0; i < 4; ++i) view.m[i][i] = projection.m[i][i] = 1.0f;
  // Separate read targets keep the identity in place when GetTransform fails.
  D3DMATRIX readView, readProjection;
  if (SUCCEEDED(device->GetTransform(D3DTS_VIEW, &readView))) view = readView;
  if (SUCCEEDED(device->GetTransform(D3DTS_PROJECTION, &readProjection)))
    projection = readProjection;
  Mat4 v, p, m;
  std::memcpy(v.m, view.m, sizeof v.m);
  std::memcpy(p.m, projection.m, sizeof p.m);
  Mat4Multiply(m, v, p);
  FrustumPlanesFromMatrix(planes, m);
}
