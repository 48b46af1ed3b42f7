#pragma once
// The D3DX matrix and vector functions the scene uses, on row-vector matrices (p' = p x M,
// translation in row 3), left-handed. Each takes and returns the output pointer; the output may
// be the same object as an input. Overloads take the device's D3DMATRIX and the scene's Mat4,
// which share one layout.

#include <cstddef>
#include <cstring>

#include "math/matrix.h"
#include "math/vector_types.h"
#include "platform/d3d8/d3d8_types.h"

static_assert(sizeof(Mat4) == sizeof(D3DMATRIX));
static_assert(offsetof(D3DMATRIX, _41) == 12 * sizeof(float));  // translation row 3
static_assert(sizeof(Vec3) == sizeof(D3DVECTOR));

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() : D3DMATRIX{} {}
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}  // NOLINT: converts like the device type
};

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() : D3DVECTOR{0, 0, 0} {}
  D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}
};

struct D3DXVECTOR4 {
  float x = 0, y = 0, z = 0, w = 0;
  D3DXVECTOR4() = default;
  D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// Copies between the scene's and the device's matrix records.
inline D3DMATRIX ToD3DMatrix(const Mat4& m) {
  D3DMATRIX out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}
inline Mat4 ToMat4(const D3DMATRIX& m) {
  Mat4 out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out);
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b);
D3DMATRIX* D3DXMatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m);
// Rotation about +y by angle radians, clockwise seen from above in the left-handed world:
// (1, 0, 0) goes to (cos, 0, -sin) and (0, 0, 1) to (sin, 0, cos).
D3DMATRIX* D3DXMatrixRotationY(D3DMATRIX* out, float angle);
D3DMATRIX* D3DXMatrixScaling(D3DMATRIX* out, float sx, float sy, float sz);
D3DMATRIX* D3DXMatrixTranslation(D3DMATRIX* out, float x, float y, float z);
// (x, y, z, 1) x M, all four components.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DVECTOR* v, const D3DMATRIX* m);
// (x, y, z, 1) x M divided by its w.
D3DVECTOR* D3DXVec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m);

Mat4* D3DXMatrixIdentity(Mat4* out);
Mat4* D3DXMatrixMultiply(Mat4* out, const Mat4* a, const Mat4* b);
Mat4* D3DXMatrixTranspose(Mat4* out, const Mat4* m);
Mat4* D3DXMatrixRotationY(Mat4* out, float angle);
Mat4* D3DXMatrixScaling(Mat4* out, float sx, float sy, float sz);
Mat4* D3DXMatrixTranslation(Mat4* out, float x, float y, float z);
Vec4* D3DXVec3Transform(Vec4* out, const Vec3* v, const Mat4* m);
Vec3* D3DXVec3TransformCoord(Vec3* out, const Vec3* v, const Mat4* m);
