#pragma once
// The vertex records written straight into vertex buffers. Field order and sizes are fixed by
// the vertex formats they are drawn with.

#include <cstddef>
#include <cstdint>

#include "math/vector_types.h"

constexpr std::uint32_t kSceneVertexFormat = 0x152;   // XYZ | NORMAL | DIFFUSE | TEX1
constexpr std::uint32_t kScreenVertexFormat = 0x144;  // XYZRHW | DIFFUSE | TEX1
constexpr std::uint32_t kSceneVertex2Format = 0x252;  // XYZ | NORMAL | DIFFUSE | TEX2

struct SceneVertex {
  Vec3 position;
  Vec3 normal;
  std::uint32_t color = 0;  // ARGB
  float u = 0.0f, v = 0.0f;
  constexpr SceneVertex() = default;
  constexpr SceneVertex(const Vec3& p, const Vec3& n, float u_, float v_, std::uint32_t c)
      : position(p), normal(n), color(c), u(u_), v(v_) {}
};

struct ScreenVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
  std::uint32_t color = 0;  // ARGB
  float u = 0.0f, v = 0.0f;
  constexpr ScreenVertex() = default;
  constexpr ScreenVertex(const Vec3& p, float rhw_, std::uint32_t c, float u_, float v_)
      : x(p.x), y(p.y), z(p.z), rhw(rhw_), color(c), u(u_), v(v_) {}
};

struct SceneVertex2 {
  Vec3 position;
  Vec3 normal;
  std::uint32_t color = 0;  // ARGB
  float u0 = 0.0f, v0 = 0.0f;
  float u1 = 0.0f, v1 = 0.0f;
};

static_assert(sizeof(SceneVertex) == 36);
static_assert(sizeof(ScreenVertex) == 28);
static_assert(sizeof(SceneVertex2) == 44);
static_assert(offsetof(SceneVertex, normal) == 12 && offsetof(SceneVertex, color) == 24 &&
              offsetof(SceneVertex, u) == 28);
static_assert(offsetof(ScreenVertex, rhw) == 12 && offsetof(ScreenVertex, color) == 16 &&
              offsetof(ScreenVertex, u) == 20);
static_assert(offsetof(SceneVertex2, color) == 24 && offsetof(SceneVertex2, u0) == 28 &&
              offsetof(SceneVertex2, u1) == 36);
