#include "math/matrix.h"

void Mat4Multiply(Mat4& out, const Mat4& a, const Mat4& b) {
  Mat4 product;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      product.m[i][j] = sum;
    }
  }
  out = product;
}

float Determinant3(const Mat4& m) {
  // Accumulated term by term in this order, from 0, so every caller sees the same rounding.
  float d = 0.0f;
  d += m.m[0][0] * m.m[1][1] * m.m[2][2];
  d += m.m[0][1] * m.m[1][2] * m.m[2][0];
  d += m.m[0][2] * m.m[1][0] * m.m[2][1];
  d -= m.m[0][2] * m.m[1][1] * m.m[2][0];
  d -= m.m[0][0] * m.m[1][2] * m.m[2][1];
  d -= m.m[0][1] * m.m[1][0] * m.m[2][2];
  return d;
}
