/*
 * Takes clip planes from a view-projection matrix and tests boxes against them.
 * ExtractFrustumPlanes reads the device's matrices and passes their product to
 * FrustumPlanesFromMatrix; the resulting planes go to BoxInFrustum and have to be extracted again
 * after either transform changes.
 */
#include "math/frustum.h"

#include <cstring>

#include "platform/d3d8/d3d8.h"

void FrustumPlanesFromMatrix(Vec4 planes[6], const Mat4& m) {
  auto column = [&](int j) { return Vec4(m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]); };
  auto add = [](const Vec4& a, const Vec4& b) {
    return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
  };
  auto sub = [](const Vec4& a, const Vec4& b) {
    return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
  };
  const Vec4 c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  // A row vector times a column gives one clip coordinate, so c3 - c0 tests w - x >= 0. For the
  // identity it is (-1, 0, 0, 1), and a point at x = 2 scores -1: outside.
  planes[0] = sub(c3, c0);
  planes[1] = add(c3, c0);
  planes[2] = add(c3, c1);
  planes[3] = sub(c3, c1);
  planes[4] = sub(c3, c2);
  planes[5] = add(c3, c2);
}

void ExtractFrustumPlanes(IDirect3DDevice8* device, Vec4 planes[6]) {
  D3DMATRIX view{}, projection{};
  for (int i = 0; i < 4; ++i) view.m[i][i] = projection.m[i][i] = 1.0f;
  // Read into separate copies so a failed call cannot disturb the identity.
  D3DMATRIX readView, readProjection;
  if (SUCCEEDED(device->GetTransform(D3DTS_VIEW, &readView))) view = readView;
  if (SUCCEEDED(device->GetTransform(D3DTS_PROJECTION, &readProjection))) projection = readProjection;
  Mat4 v, p, m;
  std::memcpy(v.m, view.m, sizeof v.m);
  std::memcpy(p.m, projection.m, sizeof p.m);
  Mat4Multiply(m, v, p);
  FrustumPlanesFromMatrix(planes, m);
}

bool BoxInFrustum(const Vec3 corners[8], const Vec4 planes[6]) {
  for (int p = 0; p < 6; ++p) {
    const Vec4& plane = planes[p];
    bool anyInside = false;
    for (int c = 0; c < 8 && !anyInside; ++c) {
      // The three-term product is rounded to float before d is added.
      const float dot = plane.x * corners[c].x + plane.y * corners[c].y + plane.z * corners[c].z;
      anyInside = dot + plane.w >= 0.0f;
    }
    if (!anyInside) return false;
  }
  return true;
}
