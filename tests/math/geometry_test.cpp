// The scene's geometry routines: look-at matrix, matrix product, determinant, frustum culling,
// Bezier points and the sign function.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/bezier.h"
#include "math/frustum.h"
#include "math/matrix.h"
#include "math/scalar_math.h"
#include "math/vector_types.h"
#include "math/view_matrix.h"

namespace {

// Multiplies the row vector (x, y, z, 1) by the matrix, so translation sits in row 3. The
// resulting w is not computed, which suits view and other affine matrices but not a projection.
Vec3 TransformPoint(const Vec3& p, const Mat4& m) {
  return Vec3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
              p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
              p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

// Compares each component separately; a tolerance of 0 demands an exact match.
void ExpectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Compares exactly, without tolerance, since the identity is expected to be written and not
// calculated.
bool IsIdentity(const Mat4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

// Fills the matrix row by row with consecutive values, so that mixed-up rows and columns show.
// Sequence(5) has 5 at [0][0] and 5 + 6 = 11 at [1][2].
Mat4 Sequence(float start) {
  Mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = start + static_cast<float>(i);
  return m;
}

// A left-handed row-vector perspective projection, near 1, far 100, 90 degrees both ways.
Mat4 Perspective() {
  Mat4 p;
  const float zn = 1.0f, zf = 100.0f;
  p.m[0][0] = 1.0f;
  p.m[1][1] = 1.0f;
  // Together with the two entries below this maps depth 1 to 0 and depth 100 to w: (100 * 100 -
  // 100) / 99 = 100, and w equals z. The entries not set here must be zero for that to hold.
  p.m[2][2] = zf / (zf - zn);
  p.m[2][3] = 1.0f;
  p.m[3][2] = -zn * zf / (zf - zn);
  return p;
}

// An axis-aligned box around centre with half size h.
void Box(Vec3 corners[8], const Vec3& centre, float h) {
  // Bits 0, 1 and 2 of i choose the sign along x, y and z. Corner 5, binary 101, lies at +x, -y,
  // +z.
  for (int i = 0; i < 8; ++i)
    corners[i] = Vec3(centre.x + ((i & 1) ? h : -h), centre.y + ((i & 2) ? h : -h),
                      centre.z + ((i & 4) ? h : -h));
}

}  // namespace

TEST(ViewMatrixLookAt, MapsEyeToOriginAndTargetOntoPositiveZ) {
  Mat4 view;
  const Vec3 eye(3, 4, -5), target(10, 2, 7), up(0, 1, 0);
  ASSERT_EQ(ViewMatrixLookAt(view, eye, target, up), S_OK);
  ExpectNear(TransformPoint(eye, view), Vec3(0, 0, 0));
  // The target is (7, -2, 12) from the eye, so it should appear sqrt(197), about 14.04, straight
  // ahead.
  const float distance = Vec3Length(Vec3Subtract(target, eye));
  ExpectNear(TransformPoint(target, view), Vec3(0, 0, distance), 1e-4f);
  // A point above the eye along world up lands on the camera's +y side; to the right on +x
  // (left-handed: right = up x forward).
  EXPECT_GT(TransformPoint(Vec3(3, 5, -5), view).y, 0.0f);
  const Vec3 forward = Vec3Subtract(target, eye);
  // Up x forward is (0, 1, 0) x (7, -2, 12) = (12, 0, -7), a vector to the camera's right.
  const Vec3 right = Vec3Cross(up, forward);
  EXPECT_GT(TransformPoint(Vec3Add(eye, right), view).x, 0.0f);
  // The basis is orthonormal.
  const Vec3 r(view.m[0][0], view.m[1][0], view.m[2][0]);
  const Vec3 u(view.m[0][1], view.m[1][1], view.m[2][1]);
  const Vec3 d(view.m[0][2], view.m[1][2], view.m[2][2]);
  // The camera axes are the matrix columns, because points are row vectors. Axes that were not
  // unit length and perpendicular would distort the view.
  EXPECT_NEAR(Vec3Dot(r, u), 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3Dot(u, d), 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3Length(u), 1.0f, 1e-6f);
  EXPECT_NEAR(Vec3Length(r), 1.0f, 1e-6f);
  EXPECT_EQ(view.m[0][3], 0.0f);
  EXPECT_EQ(view.m[3][3], 1.0f);
}

TEST(ViewMatrixLookAt, EyeOnTargetFailsAndLeavesIdentity) {
  // Starts from non-identity values, so the check fails if the function returns an error without
  // writing its output.
  Mat4 view = Sequence(5);
  EXPECT_EQ(ViewMatrixLookAt(view, Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(0, 1, 0)), E_INVALIDARG);
  EXPECT_TRUE(IsIdentity(view));
}

TEST(ViewMatrixLookAt, UpAlongViewFallsBackToWorldY) {
  Mat4 view;
  // The up vector is parallel to the view direction, so nothing of it remains once the part along
  // the view is removed.
  ASSERT_EQ(ViewMatrixLookAt(view, Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(2, 0, 0)), S_OK);
  // u = (0, 1, 0): column 1 of the basis.
  EXPECT_FLOAT_EQ(view.m[0][1], 0.0f);
  EXPECT_FLOAT_EQ(view.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(view.m[2][1], 0.0f);
}

TEST(ViewMatrixLookAt, ViewAlongYFallsBackToWorldZ) {
  Mat4 view;
  // Here the requested up and the world Y fallback are the same axis, parallel to the view, so
  // only world Z is left to try.
  ASSERT_EQ(ViewMatrixLookAt(view, Vec3(0, 10, 0), Vec3(0, 0, 0), Vec3(0, 1, 0)), S_OK);
  EXPECT_FLOAT_EQ(view.m[0][1], 0.0f);
  EXPECT_FLOAT_EQ(view.m[1][1], 0.0f);
  EXPECT_FLOAT_EQ(view.m[2][1], 1.0f);
  ExpectNear(TransformPoint(Vec3(0, 0, 0), view), Vec3(0, 0, 10));
}

TEST(ViewMatrixLookAt, NoUsableUpFailsAndLeavesIdentity) {
  Mat4 view;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN spreads from the target into the view direction, and from there into any up vector
  // derived from it, so no candidate can pass.
  EXPECT_EQ(ViewMatrixLookAt(view, Vec3(0, 0, 0), Vec3(nan, 0, 1), Vec3(0, 1, 0)), E_INVALIDARG);
  EXPECT_TRUE(IsIdentity(view));
}

TEST(Mat4Multiply, SumsRowsByColumns) {
  Mat4 a = Sequence(1), b = Sequence(-3), out;
  Mat4Multiply(out, a, b);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float want = 0;
      for (int k = 0; k < 4; ++k) want += a.m[i][k] * b.m[k][j];
      // Exact comparison is sound because all entries are small integers, whose products and sums
      // a float holds exactly.
      EXPECT_EQ(out.m[i][j], want);
    }
  // Translation in row 3 moves a row vector.
  Mat4 t = Mat4Identity();
  t.m[3][0] = 5;
  Mat4 s = Mat4Identity();
  s.m[0][0] = 2;
  Mat4Multiply(out, s, t);  // scale, then translate
  // Scaling first gives 1 * 2 + 5 = 7; the opposite order would give (1 + 5) * 2 = 12.
  ExpectNear(TransformPoint(Vec3(1, 0, 0), out), Vec3(7, 0, 0));
}

TEST(Mat4Multiply, OutputMayAliasEitherInput) {
  const Mat4 a = Sequence(1), b = Sequence(-3);
  Mat4 expected;
  Mat4Multiply(expected, a, b);
  Mat4 left = a;
  // Writing results straight into an operand would overwrite values that later sums still need, so
  // both positions are compared with a product made in a separate matrix.
  Mat4Multiply(left, left, b);
  Mat4 right = b;
  Mat4Multiply(right, a, right);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(left.m[i][j], expected.m[i][j]);
      EXPECT_EQ(right.m[i][j], expected.m[i][j]);
    }
}

TEST(Determinant3, UsesOnlyTheUpperLeftBlock) {
  Mat4 m;
  const float block[3][3] = {{2, -1, 0}, {1, 3, 4}, {0, 5, -2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = block[i][j];
  // Non-zero values outside the block, which would matter in a full 4 x 4 determinant, must not
  // change the result.
  m.m[3][0] = 99;
  m.m[0][3] = -77;
  m.m[3][3] = 12;
  // 2(3*-2 - 4*5) - (-1)(1*-2 - 0) + 0 = -52 - 2 = -54
  EXPECT_FLOAT_EQ(Determinant3(m), -54.0f);
  EXPECT_FLOAT_EQ(Determinant3(Mat4Identity()), 1.0f);
}

TEST(Frustum, PlanesComeInTheirFixedOrder) {
  // With the identity as view x projection the clip volume is |x|,|y| <= w and 0 <= z <= w,
  // so each plane rejects a point just past its own face and no other.
  Vec4 planes[6];
  FrustumPlanesFromMatrix(planes, Mat4Identity());
  // Signed plane test: negative means the point is outside that plane.
  auto side = [](const Vec4& p, const Vec3& v) { return p.x * v.x + p.y * v.y + p.z * v.z + p.w; };
  // One point beyond each face, in plane order: right, left, bottom, top, far, near. Depth 0.5
  // keeps the first four points between near and far, so that a single plane rejects each.
  const Vec3 outside[6] = {{2, 0, 0.5f}, {-2, 0, 0.5f}, {0, -2, 0.5f},
                           {0, 2, 0.5f}, {0, 0, 2},     {0, 0, -2}};
  for (int p = 0; p < 6; ++p)
    for (int q = 0; q < 6; ++q)
      EXPECT_EQ(side(planes[q], outside[p]) < 0, p == q) << "point " << p << " plane " << q;
}

TEST(BoxInFrustum, RejectsOnlyBoxesWhollyOutsideOnePlane) {
  Mat4 view, viewProjection;
  // The camera sits at the origin looking along +z. With the 90 degree projection the side planes
  // are |x| = z and |y| = z, which makes the cases below easy to check by hand.
  ASSERT_EQ(ViewMatrixLookAt(view, Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)), S_OK);
  Mat4Multiply(viewProjection, view, Perspective());
  Vec4 planes[6];
  FrustumPlanesFromMatrix(planes, viewProjection);

  // The straddling box spans x from -22 to -18 and z from 18 to 22. Its corner at x = -18, z = 22
  // is inside the left plane, so the box must be kept.
  struct Case {
    const char* what;
    Vec3 centre;
    float half;
    bool visible;
  } cases[] = {
      {"in front", {0, 0, 20}, 1, true},
      {"behind the camera", {0, 0, -20}, 1, false},
      {"far to the left", {-50, 0, 20}, 1, false},
      {"beyond the far plane", {0, 0, 150}, 1, false},
      {"straddling the left plane", {-20, 0, 20}, 2, true},
      {"containing the camera", {0, 0, 0}, 5, true},
  };
  for (const Case& c : cases) {
    Vec3 corners[8];
    Box(corners, c.centre, c.half);
    EXPECT_EQ(BoxInFrustum(corners, planes), c.visible) << c.what;
  }

  // A slab past the top-left edge of the frustum: every point of it is outside, but half its
  // corners are inside the left plane and the other half inside the top plane, so the
  // conservative test keeps it.
  Vec3 slab[8];
  // Bit 2 picks the end of the slab, bit 1 thickens it in y and bit 0 in z. Near z = 20 the end at
  // (-15, 30) passes the left plane but fails the top one, while (-30, 15) does the opposite.
  for (int i = 0; i < 8; ++i) {
    const float z = 20.0f + ((i & 1) ? 0.5f : -0.5f);
    slab[i] = (i & 4) ? Vec3(-15, 30, z) : Vec3(-30, 15, z);
    if (i & 2) slab[i].y += 0.5f;
  }
  EXPECT_TRUE(BoxInFrustum(slab, planes));
}

TEST(BoxInFrustum, ACornerExactlyOnAPlaneCountsAsInside) {
  Vec4 planes[6];
  // A zero normal with w = 1 yields 1 for every point, so these planes accept everything and
  // planes[3] alone decides.
  for (Vec4& p : planes) p = Vec4(0, 0, 0, 1);
  planes[3] = Vec4(1, 0, 0, -4);  // x >= 4
  Vec3 corners[8];
  Box(corners, Vec3(3, 0, 0), 1);  // x spans 2..4
  EXPECT_TRUE(BoxInFrustum(corners, planes));
  // The largest x is now 3.9, giving 3.9 - 4 = -0.1, so all eight corners are outside.
  Box(corners, Vec3(2.9f, 0, 0), 1);
  EXPECT_FALSE(BoxInFrustum(corners, planes));
}

TEST(CubicBezierPoint, RunsFromTheLastControlPointToTheFirst) {
  const Vec3 line[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  Vec3 p;
  // With evenly spaced points on a line, t = 0.5 lands at the midpoint in either direction; the
  // uneven curve below is what reveals the order.
  CubicBezierPoint(p, 0.5f, line);
  ExpectNear(p, Vec3(1.5f, 0, 0), 1e-6f);
  const Vec3 curve[4] = {{1, 2, 3}, {-4, 5, 0}, {7, -1, 2}, {0, 9, -6}};
  CubicBezierPoint(p, 0.0f, curve);
  // The first control point carries the weight t cubed and the last (1 - t) cubed, so t = 0
  // returns curve[3] exactly.
  ExpectNear(p, curve[3], 0);
  CubicBezierPoint(p, 1.0f, curve);
  ExpectNear(p, curve[0], 0);
  CubicBezierPoint(p, 0.25f, curve);
  // t = 0.25: weights 1/64, 9/64, 27/64, 27/64.
  ExpectNear(
      p, Vec3((1 - 36 + 189 + 0) / 64.0f, (2 + 45 - 27 + 243) / 64.0f, (3 + 0 + 54 - 162) / 64.0f));
}

TEST(SignOf, ZeroOfEitherSignIsZeroAndNaNIsNegative) {
  // The tiny 1e-30 shows that no tolerance around zero is applied. Negative zero compares equal to
  // zero, whereas NaN is neither positive nor equal to zero and so ends up as -1.
  struct Case {
    float x, sign;
  } cases[] = {{2.5f, 1},
               {1e-30f, 1},
               {-3, -1},
               {0.0f, 0},
               {-0.0f, 0},
               {std::numeric_limits<float>::infinity(), 1},
               {-std::numeric_limits<float>::infinity(), -1},
               {std::numeric_limits<float>::quiet_NaN(), -1}};
  for (const Case& c : cases) EXPECT_EQ(SignOf(c.x), c.sign) << c.x;
}

TEST(Vec3Operations, CrossFollowsTheLeftHandedAxes) {
  ExpectNear(Vec3Cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1), 0);
  // Worked by component: 3*7 - 4*6 = -3, 4*5 - 2*7 = 6, 2*6 - 3*5 = -3.
  ExpectNear(Vec3Cross(Vec3(2, 3, 4), Vec3(5, 6, 7)), Vec3(-3, 6, -3), 0);
  EXPECT_FLOAT_EQ(Vec3Length(Vec3(3, 4, 12)), 13.0f);
  ExpectNear(Vec3Scale(2, Vec3Subtract(Vec3(5, 5, 5), Vec3(1, 2, 3))), Vec3(8, 6, 4), 0);
}
