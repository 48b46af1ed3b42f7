#pragma once
// A small "Land.eld" image: a 9 x 9 grid over 150 x 200 units, gently sloped, one named layer.
// The grass and map fuzzers stand their input on it.

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<std::uint8_t> FlatTerrainImage() {
  std::vector<std::uint8_t> out;
  auto put = [&out](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  auto u32 = [&put](std::uint32_t v) { put(&v, 4); };
  auto f32 = [&put](float v) { put(&v, 4); };
  u32(1);
  put("meadow.jpg", 11);
  const float sizeX = 150.0f, sizeZ = 200.0f;
  const int columns = 9, rows = 9;
  f32(sizeX);
  f32(sizeZ);
  u32(columns);
  u32(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      u32(static_cast<std::uint32_t>((c + r) % 2));
      f32(-sizeX / 2 + sizeX * c / (columns - 1));
      f32(0.25f * c + 0.5f * r);
      f32(sizeZ / 2 - sizeZ * r / (rows - 1));
    }
  return out;
}
