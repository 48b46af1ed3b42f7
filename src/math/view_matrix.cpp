/*
 * Builds perpendicular unit right, up and forward axes and writes them as columns, with the eye's
 * offset in row 3.
 */
#include "math/view_matrix.h"

namespace {
constexpr float kTiny = 1e-6f;

// v with its component along the unit vector d removed.
Vec3 RemoveAlong(const Vec3& v, float along, const Vec3& d) {
  return Vec3Subtract(v, Vec3Scale(along, d));
}
}  // namespace

HRESULT ViewMatrixLookAt(Mat4& out, const Vec3& eye, const Vec3& target, const Vec3& up) {
  out = Mat4Identity();
  Vec3 d = Vec3Subtract(target, eye);
  const float length = Vec3Length(d);
  // The negated comparison also refuses a NaN length.
  if (!(length >= kTiny)) return E_INVALIDARG;
  d = Vec3Scale(1.0f / length, d);

  Vec3 u = RemoveAlong(up, Vec3Dot(up, d), d);
  // An up parallel to d leaves almost nothing, so y, then z is tried; d.y is already (0, 1, 0) dot
  // d.
  if (!(Vec3Length(u) >= kTiny)) u = RemoveAlong(Vec3(0, 1, 0), d.y, d);
  if (!(Vec3Length(u) >= kTiny)) u = RemoveAlong(Vec3(0, 0, 1), d.z, d);
  const float upLength = Vec3Length(u);
  if (!(upLength >= kTiny)) return E_INVALIDARG;
  u = Vec3Scale(1.0f / upLength, u);

  // Needs no normalising, since u and d are perpendicular unit vectors.
  const Vec3 r = Vec3Cross(u, d);
  out.m[0][0] = r.x;
  out.m[0][1] = u.x;
  out.m[0][2] = d.x;
  out.m[0][3] = 0.0f;
  out.m[1][0] = r.y;
  out.m[1][1] = u.y;
  out.m[1][2] = d.y;
  out.m[1][3] = 0.0f;
  out.m[2][0] = r.z;
  out.m[2][1] = u.z;
  out.m[2][2] = d.z;
  out.m[2][3] = 0.0f;
  out.m[3][0] = -Vec3Dot(eye, r);
  out.m[3][1] = -Vec3Dot(eye, u);
  out.m[3][2] = -Vec3Dot(eye, d);
  out.m[3][3] = 1.0f;
  return S_OK;
}
