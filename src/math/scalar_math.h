#pragma once
// Single-precision scalar functions of the scene. Each is evaluated in double precision and
// rounded once to float, so results do not depend on the C library's float variants.

#include <cmath>

constexpr float kDegreesToRadians = 0.017453292f;

inline float SinF(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float CosF(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float AtanF(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
inline float Atan2F(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float SqrtF(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float PowF(float base, float exponent) {
  return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// 1 for x > 0, 0 for x == 0 (either sign of zero), -1 otherwise; a NaN compares false with
// both and so gives -1.
constexpr float SignOf(float x) {
  if (x > 0.0f) return 1.0f;
  if (x == 0.0f) return 0.0f;
  return -1.0f;
}
