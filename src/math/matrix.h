#pragma once
// The 4x4 matrix of the scene: 16 floats, row-major (m[row][column]); points are row vectors
// (p x M), so the translation sits in row 3. The layout is the device's transform layout.

struct Mat4 {
  float m[4][4] = {};
};
static_assert(sizeof(Mat4) == 64);

constexpr Mat4 Mat4Identity() {
  Mat4 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// out = a x b. The product is built in a temporary, so out may be a or b.
void Mat4Multiply(Mat4& out, const Mat4& a, const Mat4& b);

// Determinant of the upper-left 3x3 block (row 3 and column 3 ignored).
float Determinant3(const Mat4& m);
