/*
 * Merges equal vertices in one pass. Each vertex is hashed to a slot in a table of unique vertex
 * numbers and compared with the bytes stored there, then either reuses that number or is appended
 * under a new one. Since only bytes count, 0.0 and -0.0 stay apart.
 */
#include "platform/d3d8/gl/welded_triangles.h"

#include <cstring>

namespace {

std::uint64_t HashBytes(const BYTE* bytes, UINT size) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, eight bytes at a time where it can
  UINT i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = (h ^ word) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h ^ (h >> 32);
}

}  // namespace

WeldedTriangles WeldTriangleList(const BYTE* vertices, UINT count, UINT stride) {
  WeldedTriangles welded;
  if (vertices == nullptr || count == 0 || stride == 0) return welded;
  welded.indices.reserve(count);
  welded.vertices.reserve(static_cast<std::size_t>(count) * stride);
  // Open addressing over unique vertex numbers; the table is at least twice the vertex count.
  std::size_t capacity = 16;
  while (capacity < static_cast<std::size_t>(count) * 2) capacity *= 2;
  // Cannot clash with a vertex number, which is at most count - 1, so 0xFFFFFFFE.
  constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<std::uint32_t> table(capacity, kEmpty);
  // Works as a modulo because the capacity is a power of two: 9 vertices give 32 slots and a mask
  // of 31.
  const std::size_t mask = capacity - 1;
  for (UINT v = 0; v < count; ++v) {
    const BYTE* vertex = vertices + static_cast<std::size_t>(v) * stride;
    std::size_t slot = HashBytes(vertex, stride) & mask;
    for (;;) {
      const std::uint32_t unique = table[slot];
      if (unique == kEmpty) {
        table[slot] = welded.uniqueCount;
        welded.indices.push_back(welded.uniqueCount++);
        welded.vertices.insert(welded.vertices.end(), vertex, vertex + stride);
        break;
      }
      // Different vertices can share a slot, so the bytes decide.
      if (std::memcmp(welded.vertices.data() + static_cast<std::size_t>(unique) * stride, vertex,
                      stride) == 0) {
        welded.indices.push_back(unique);
        break;
      }
      // The search ends because the table is at most half full.
      slot = (slot + 1) & mask;
    }
  }
  return welded;
}
