#include "math/bezier.h"

void CubicBezierPoint(Vec3& out, float t, const Vec3 controls[4]) {
  const float s = 1.0f - t;
  const float w0 = PowF(t, 3.0f);
  const float w1 = 3.0f * PowF(t, 2.0f) * s;
  const float w2 = 3.0f * t * PowF(s, 2.0f);
  const float w3 = PowF(s, 3.0f);
  // Summed left to right, term by term, so tracks measure the same on every build.
  Vec3 sum = Vec3Scale(w0, controls[0]);
  sum = Vec3Add(sum, Vec3Scale(w1, controls[1]));
  sum = Vec3Add(sum, Vec3Scale(w2, controls[2]));
  out = Vec3Add(sum, Vec3Scale(w3, controls[3]));
}
