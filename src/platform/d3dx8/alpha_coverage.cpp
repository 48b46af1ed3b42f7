#include "platform/d3dx8/alpha_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Histogram = std::array<std::uint64_t, 256>;

Histogram AlphaHistogram(const std::vector<std::uint8_t>& rgba) {
  Histogram h{};
  for (std::size_t i = 3; i < rgba.size(); i += 4) ++h[rgba[i]];
  return h;
}

// Alpha values at or below this count as transparent, at or above 255 minus it as opaque.
constexpr int kNearlyBinary = 8;

// A fixed scramble of a texel's index: ties the ranking cannot break otherwise are broken in
// a scattered pattern instead of row by row.
std::uint32_t Scramble(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  v ^= v >> 16;
  return v;
}

}  // namespace

// A stable radix sort on the 40 bits above the position, a byte a pass: keys laid out in position
// order keep it among equal high bits, which is the full keys' order. A comparison sort of the
// ranking was the loading's worker threads' largest single cost.
void SortPositionKeys(std::vector<std::uint64_t>& keys) {
  if (keys.empty()) return;
  std::vector<std::uint64_t> spare(keys.size());
  for (unsigned shift = 24; shift < 64; shift += 8) {
    std::array<std::size_t, 257> start{};
    for (std::uint64_t k : keys) ++start[((k >> shift) & 0xFF) + 1];
    if (start[((keys.front() >> shift) & 0xFF) + 1] == keys.size()) continue;  // one value: no move
    for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
    for (std::uint64_t k : keys) spare[start[(k >> shift) & 0xFF]++] = k;
    keys.swap(spare);
  }
}

bool IsAlphaCutOut(const std::vector<std::uint8_t>& rgba) {
  const Histogram h = AlphaHistogram(rgba);
  std::uint64_t total = 0, clear = 0, solid = 0;
  for (int v = 0; v < 256; ++v) {
    total += h[v];
    if (v <= kNearlyBinary) clear += h[v];
    if (v >= 255 - kNearlyBinary) solid += h[v];
  }
  // Mostly binary (nine texels in ten), and at least one in a hundred of either kind.
  return total > 0 && (clear + solid) * 10 >= total * 9 && clear * 100 >= total &&
         solid * 100 >= total;
}

void MatchAlphaDistribution(const std::vector<std::uint8_t>& full, std::vector<std::uint8_t>& level,
                            std::uint32_t width, std::uint32_t height) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  const Histogram reference = AlphaHistogram(full);
  std::uint64_t fullCount = 0;
  for (std::uint64_t n : reference) fullCount += n;
  if (fullCount == 0 || count == 0 || level.size() < count * 4 || count >= (1u << 24)) return;

  // The full image's texels ranked by alpha, as a function of the share of texels: the sum of
  // alpha over the lowest `share` of them (piecewise linear, one piece per alpha value).
  std::array<double, 257> rankStart{}, sumStart{};
  for (int v = 0; v < 256; ++v) {
    rankStart[v + 1] = rankStart[v] + static_cast<double>(reference[v]) / fullCount;
    sumStart[v + 1] = sumStart[v] + static_cast<double>(v) * reference[v] / fullCount;
  }
  int piece = 0;  // the shares asked for only grow
  auto alphaSumBelow = [&](double share) {
    while (piece < 255 && rankStart[piece + 1] <= share) ++piece;
    return sumStart[piece] + piece * (share - rankStart[piece]);
  };

  // Rank the level's texels: by their own alpha, then by the alpha around them (a texel in a
  // denser spot of the picture keeps its coverage first), then scattered.
  auto alphaAt = [&](std::int64_t x, std::int64_t y) -> unsigned {
    x = std::clamp<std::int64_t>(x, 0, width - 1);
    y = std::clamp<std::int64_t>(y, 0, height - 1);
    return level[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4 + 3];
  };
  std::vector<std::uint64_t> keys(count);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      unsigned around = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          around += alphaAt(std::int64_t{x} + dx, std::int64_t{y} + dy);
      const std::uint64_t index = static_cast<std::uint64_t>(y) * width + x;
      keys[index] = (std::uint64_t{alphaAt(x, y)} << 56) | (std::uint64_t{around} << 44) |
                    (std::uint64_t{Scramble(static_cast<std::uint32_t>(index)) & 0xFFFFFu} << 24) |
                    index;
    }
  SortPositionKeys(keys);

  // The texel of rank i takes the full image's mean alpha over the same share of its ranking.
  double sumBelow = 0;
  for (std::size_t rank = 0; rank < count; ++rank) {
    const double sumAbove = alphaSumBelow(static_cast<double>(rank + 1) / count);
    const double mean = (sumAbove - sumBelow) * count;
    sumBelow = sumAbove;
    level[(keys[rank] & 0xFFFFFFu) * 4 + 3] =
        static_cast<std::uint8_t>(std::lround(std::clamp(mean, 0.0, 255.0)));
  }
}
