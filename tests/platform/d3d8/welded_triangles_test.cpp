// Welding must give back exactly the list it was given: every index names a vertex whose bytes
// are those of the vertex it replaces, and only byte-identical vertices are merged.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d8/gl/welded_triangles.h"

namespace {

struct Vertex {
  float x, y, z;
  std::uint32_t colour;
};

std::vector<BYTE> Bytes(const std::vector<Vertex>& list) {
  std::vector<BYTE> bytes(list.size() * sizeof(Vertex));
  std::memcpy(bytes.data(), list.data(), bytes.size());
  return bytes;
}

// The list the welded form draws, vertex by vertex.
std::vector<BYTE> Unwelded(const WeldedTriangles& w, UINT stride) {
  std::vector<BYTE> out;
  for (std::uint32_t i : w.indices) {
    EXPECT_LT(i, w.uniqueCount);
    out.insert(out.end(), w.vertices.begin() + i * stride, w.vertices.begin() + (i + 1) * stride);
  }
  return out;
}

TEST(WeldedTriangles, AGridSharesItsCornersAndDrawsTheSameList) {
  // A 20 x 20 grid of quads as a plain list: 2400 vertices over 441 corners.
  std::vector<Vertex> list;
  auto corner = [](int c, int r) {
    return Vertex{float(c), 0.0f, float(r), 0xFF000000u | unsigned(c * 7 + r)};
  };
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c)
      for (auto [dc, dr] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
        list.push_back(corner(c + dc, r + dr));
  const std::vector<BYTE> bytes = Bytes(list);
  const WeldedTriangles w =
      WeldTriangleList(bytes.data(), static_cast<UINT>(list.size()), sizeof(Vertex));
  EXPECT_EQ(w.uniqueCount, 21u * 21u);
  EXPECT_EQ(w.vertices.size(), w.uniqueCount * sizeof(Vertex));
  EXPECT_EQ(Unwelded(w, sizeof(Vertex)), bytes);
}

TEST(WeldedTriangles, VerticesThatDifferInAnyByteStayApart) {
  Vertex a{1.0f, 2.0f, 3.0f, 0x11223344u};
  Vertex b = a;
  b.colour ^= 0x01000000u;  // only the alpha differs
  Vertex c = a;
  c.z = -0.0f;  // a value equal as a float, other bytes
  Vertex d = a;
  d.z = 0.0f;
  const std::vector<Vertex> list = {a, b, a, c, d, c, b, a, d};
  const std::vector<BYTE> bytes = Bytes(list);
  const WeldedTriangles w =
      WeldTriangleList(bytes.data(), static_cast<UINT>(list.size()), sizeof(Vertex));
  EXPECT_EQ(w.uniqueCount, 4u);
  EXPECT_EQ(Unwelded(w, sizeof(Vertex)), bytes);
  EXPECT_EQ(w.indices, (std::vector<std::uint32_t>{0, 1, 0, 2, 3, 2, 1, 0, 3}));
}

TEST(WeldedTriangles, OddStridesAndEmptyInput) {
  std::vector<BYTE> bytes(7 * 9);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>((i % 14) * 3);
  const WeldedTriangles w = WeldTriangleList(bytes.data(), 9, 7);  // rows repeat every 2 vertices
  EXPECT_EQ(w.uniqueCount, 2u);
  EXPECT_EQ(Unwelded(w, 7), bytes);
  EXPECT_EQ(WeldTriangleList(nullptr, 0, 12).uniqueCount, 0u);
  EXPECT_TRUE(WeldTriangleList(bytes.data(), 0, 7).indices.empty());
}

}  // namespace
