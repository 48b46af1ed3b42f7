// The D3DX matrix and vector functions on row vectors, on both matrix records.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx8/d3dx8_math.h"

namespace {

// Runs known points through rotation, scaling, translation, products and transposes, and compares
// the results with values worked out by hand. Points multiply from the left, so the fourth row
// moves them and the fourth column makes w. The last test sends the same product through D3DMATRIX
// and Mat4 and expects equal elements.
constexpr float kPi = 3.14159265f;

// Numbers the elements row by row, all different, so a swapped row and column shows: Sequence(1)
// has _12 = 2 and _21 = 5.
D3DMATRIX Sequence(float start) {
  D3DMATRIX m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = start + static_cast<float>(i);
  return m;
}

}  // namespace

TEST(D3DXMath, RotationYTurnsXTowardMinusZ) {
  D3DXMATRIX r;
  D3DXMatrixRotationY(&r, kPi / 2);
  D3DXVECTOR4 out;
  const D3DXVECTOR3 x(1, 0, 0), z(0, 0, 1);
  D3DXVec3Transform(&out, &x, &r);
  EXPECT_NEAR(out.x, 0, 1e-6f);
  EXPECT_NEAR(out.z, -1, 1e-6f);
  EXPECT_EQ(out.w, 1.0f);
  D3DXVec3Transform(&out, &z, &r);
  EXPECT_NEAR(out.x, 1, 1e-6f);
  EXPECT_NEAR(out.z, 0, 1e-6f);
  // y is the axis and stays.
  const D3DXVECTOR3 y(0, 2, 0);
  D3DXVec3Transform(&out, &y, &r);
  EXPECT_NEAR(out.y, 2, 1e-6f);
}

TEST(D3DXMath, ProductsApplyLeftToRight) {
  // RotationY(90) x Scaling(2, 3, 4) x Translation(10, 20, 30): rotate, then scale, then move.
  D3DXMATRIX rotate, scale, move, m;
  D3DXMatrixRotationY(&rotate, kPi / 2);
  D3DXMatrixScaling(&scale, 2, 3, 4);
  D3DXMatrixTranslation(&move, 10, 20, 30);
  D3DXMatrixMultiply(&m, &rotate, &scale);
  D3DXMatrixMultiply(&m, &m, &move);  // the output may be an input
  const D3DXVECTOR3 p(1, 1, 0);
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  // (1,1,0) -> rotate (0,1,-1) -> scale (0,3,-4) -> move (10,23,26)
  EXPECT_NEAR(out.x, 10, 1e-5f);
  EXPECT_NEAR(out.y, 23, 1e-5f);
  EXPECT_NEAR(out.z, 26, 1e-5f);
}

TEST(D3DXMath, TransposeMayWorkInPlace) {
  D3DXMATRIX m = Sequence(1);
  // Copied first, because the call below overwrites its own input.
  const D3DMATRIX original = m;
  D3DXMatrixTranspose(&m, &m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], original.m[j][i]);
}

TEST(D3DXMath, TransformCoordDividesByW) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  m._34 = 1;  // w' = z + 1 (w = 1 from the point)
  m._44 = 1;
  const D3DXVECTOR3 p(4, 6, 1);
  D3DXVECTOR3 out;
  // z = 1 gives w' = 2, so (4, 6, 1) comes out as (2, 3, 0.5).
  D3DXVec3TransformCoord(&out, &p, &m);
  EXPECT_FLOAT_EQ(out.x, 2);
  EXPECT_FLOAT_EQ(out.y, 3);
  EXPECT_FLOAT_EQ(out.z, 0.5f);
  D3DXVECTOR4 full;
  // The four-component form does not divide: x stays 4 and w is 2.
  D3DXVec3Transform(&full, &p, &m);
  EXPECT_FLOAT_EQ(full.w, 2);
  EXPECT_FLOAT_EQ(full.x, 4);
}

TEST(D3DXMath, SceneMatricesGiveTheSameResults) {
  // Small whole numbers keep each product and sum exact in float, so the results can be compared
  // with EXPECT_EQ.
  const D3DMATRIX a = Sequence(1), b = Sequence(-7);
  D3DMATRIX d3d;
  D3DXMatrixMultiply(&d3d, &a, &b);
  D3DXMatrixTranspose(&d3d, &d3d);
  Mat4 ma = ToMat4(a), mb = ToMat4(b), scene;
  D3DXMatrixMultiply(&scene, &ma, &mb);
  D3DXMatrixTranspose(&scene, &scene);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(scene.m[i][j], d3d.m[i][j]);
  EXPECT_EQ(ToD3DMatrix(scene)._41, d3d._41);
  Vec4 v;
  const Vec3 p(1, 2, 3);
  D3DXVec3Transform(&v, &p, &scene);
  // w is the point times the fourth column, with _44 added for the point's implied w of 1.
  EXPECT_EQ(v.w, 1 * d3d._14 + 2 * d3d._24 + 3 * d3d._34 + d3d._44);
}
