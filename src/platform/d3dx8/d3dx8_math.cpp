/*
 * Builds and applies 4x4 row-vector matrices. The arithmetic lives once, in helpers on plain
 * float[4][4] arrays, and the public functions are thin wrappers in two overload sets, one for the
 * device's types and one for the scene's, so both give the same results. Each wrapper returns its
 * output pointer, which lets calls be nested.
 */
#include "platform/d3dx8/d3dx8_math.h"

#include <cmath>

namespace {

using Rows = float[4][4];

void Identity(Rows& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
}

void Multiply(Rows& out, const Rows& a, const Rows& b) {
  // Collected in a local because out may be a or b, whose elements later sums still read.
  float product[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      // Row i of a times column j of b, so with row vectors the product applies a first and then
      // b.
      for (int k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
      product[i][j] = sum;
    }
  std::memcpy(out, product, sizeof product);
}

void Transpose(Rows& out, const Rows& m) {
  // Writing straight into out when it is also m would overwrite [0][1] before [1][0] had read it.
  float t[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[i][j] = m[j][i];
  std::memcpy(out, t, sizeof t);
}

void RotationY(Rows& m, float angle) {
  // Only four elements are set below, so the y row and the translation row must already be those
  // of the identity.
  Identity(m);
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  m[0][0] = c;
  m[0][2] = -s;
  m[2][0] = s;
  m[2][2] = c;
}

void Scaling(Rows& m, float sx, float sy, float sz) {
  Identity(m);
  m[0][0] = sx;
  m[1][1] = sy;
  m[2][2] = sz;
}

void Translation(Rows& m, float x, float y, float z) {
  Identity(m);
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
}

void TransformPoint(float out[4], float x, float y, float z, const Rows& m) {
  // The point's w is taken as 1, which is why row 3 is added unscaled: a translation by (5, 0, 0)
  // takes (1, 2, 3) to (6, 2, 3) with w 1.
  for (int j = 0; j < 4; ++j) out[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
}

}  // namespace

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out) {
  Identity(out->m);
  return out;
}
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
  Multiply(out->m, a->m, b->m);
  return out;
}
D3DMATRIX* D3DXMatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m) {
  Transpose(out->m, m->m);
  return out;
}
D3DMATRIX* D3DXMatrixRotationY(D3DMATRIX* out, float angle) {
  RotationY(out->m, angle);
  return out;
}
D3DMATRIX* D3DXMatrixScaling(D3DMATRIX* out, float sx, float sy, float sz) {
  Scaling(out->m, sx, sy, sz);
  return out;
}
D3DMATRIX* D3DXMatrixTranslation(D3DMATRIX* out, float x, float y, float z) {
  Translation(out->m, x, y, z);
  return out;
}
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DVECTOR* v, const D3DMATRIX* m) {
  float r[4];
  TransformPoint(r, v->x, v->y, v->z, m->m);
  *out = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
  return out;
}
D3DVECTOR* D3DXVec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
  float r[4];
  TransformPoint(r, v->x, v->y, v->z, m->m);
  // Perspective divide: a result of (4, 2, 6, 2) becomes (2, 1, 3). The w must not be zero, since
  // it is not tested here; a matrix whose last column is (0, 0, 0, 1) always gives 1.
  const float inverseW = 1.0f / r[3];
  *out = D3DVECTOR{r[0] * inverseW, r[1] * inverseW, r[2] * inverseW};
  return out;
}

// From here on the same functions for the scene's types; a change to the arithmetic belongs in the
// shared helpers, so that the two sets stay equal.
Mat4* D3DXMatrixIdentity(Mat4* out) {
  Identity(out->m);
  return out;
}
Mat4* D3DXMatrixMultiply(Mat4* out, const Mat4* a, const Mat4* b) {
  Multiply(out->m, a->m, b->m);
  return out;
}
Mat4* D3DXMatrixTranspose(Mat4* out, const Mat4* m) {
  Transpose(out->m, m->m);
  return out;
}
Mat4* D3DXMatrixRotationY(Mat4* out, float angle) {
  RotationY(out->m, angle);
  return out;
}
Mat4* D3DXMatrixScaling(Mat4* out, float sx, float sy, float sz) {
  Scaling(out->m, sx, sy, sz);
  return out;
}
Mat4* D3DXMatrixTranslation(Mat4* out, float x, float y, float z) {
  Translation(out->m, x, y, z);
  return out;
}
Vec4* D3DXVec3Transform(Vec4* out, const Vec3* v, const Mat4* m) {
  float r[4];
  TransformPoint(r, v->x, v->y, v->z, m->m);
  *out = Vec4(r[0], r[1], r[2], r[3]);
  return out;
}
Vec3* D3DXVec3TransformCoord(Vec3* out, const Vec3* v, const Mat4* m) {
  float r[4];
  TransformPoint(r, v->x, v->y, v->z, m->m);
  const float inverseW = 1.0f / r[3];
  *out = Vec3(r[0] * inverseW, r[1] * inverseW, r[2] * inverseW);
  return out;
}
