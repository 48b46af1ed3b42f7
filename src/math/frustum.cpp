/*
 * Derives six clip planes from a combined matrix and tests a box against them, rejecting it when
 * one plane has all eight corners outside.
 */
#include "math/frustum.h"

void FrustumPlanesFromMatrix(Vec4 planes[6], const Mat4& m) {
  auto column = [&](int j) { return Vec4(m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]); };
  auto add = [](const Vec4& a, const Vec4& b) {
    return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
  };
  auto sub = [](const Vec4& a, const Vec4& b) {
    return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
  };
  const Vec4 c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  // For a row vector p, p dotted with c3 - c0 is clip w - x, which is non-negative while x <= w.
  planes[0] = sub(c3, c0);
  planes[1] = add(c3, c0);
  planes[2] = add(c3, c1);
  planes[3] = sub(c3, c1);
  planes[4] = sub(c3, c2);
  planes[5] = add(c3, c2);
}

bool BoxInFrustum(const Vec3 corners[8], const Vec4 planes[6]) {
  for (int p = 0; p < 6; ++p) {
    const Vec4& plane = planes[p];
    // One corner on or inside the plane is enough to move on to the next plane.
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
