#include "scene/track_heading.h"

#include <cmath>

namespace {
constexpr float kDegreesPerRadianDivisor = kDegreesToRadians;
}

bool HeadingYaw(const Vec3& unit, float* yaw) {
  if (unit.x == 0.0f && unit.z == 0.0f) return false;  // looking straight up or down
  float y = static_cast<float>(std::atan(static_cast<double>(unit.z / unit.x))) /
            kDegreesPerRadianDivisor;
  if (unit.x < 0.0f)
    y += 180.0f;
  else if (unit.x > 0.0f && unit.z < 0.0f)
    y += 360.0f;
  *yaw = y;
  return true;
}

bool HeadingOf(Vec3 d, float* yaw, float* pitch) {
  float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  d.x /= length;
  d.y /= length;
  d.z /= length;
  float sine = d.y > 1.0f ? 1.0f : (d.y < -1.0f ? -1.0f : d.y);
  *pitch = static_cast<float>(std::asin(static_cast<double>(sine))) / kDegreesPerRadianDivisor;
  HeadingYaw(d, yaw);
  return true;
}
