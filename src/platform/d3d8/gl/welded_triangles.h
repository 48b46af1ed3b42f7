#pragma once
// A triangle list with its byte-identical vertices merged: the unique vertices once each, and
// the indices that draw the same triangles, in the same order, from them. A software driver
// shades every vertex a draw names; a grid drawn as a plain list names each of its vertices up
// to six times, drawn through indices it shades each about once.

#include <cstdint>
#include <vector>

#include "platform/os/win_types.h"

struct WeldedTriangles {
  std::vector<BYTE> vertices;          // unique vertices, `stride` bytes each, in first-use order
  std::vector<std::uint32_t> indices;  // one per vertex of the list
  UINT uniqueCount = 0;
};

// Welds `count` vertices of `stride` bytes (count a multiple of 3 for a list; any count works).
WeldedTriangles WeldTriangleList(const BYTE* vertices, UINT count, UINT stride);
