// The cut-out ranking's sort: the order a comparison sort gives the same keys, whatever their
// high bits share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/d3dx8/alpha_coverage.h"

namespace {

// Keys in position order: high bits from `high`, the position in the low 24 bits.
std::vector<std::uint64_t> PositionKeys(std::size_t count,
                                        std::uint64_t (*high)(std::mt19937_64&, std::size_t)) {
  std::mt19937_64 random(count);
  std::vector<std::uint64_t> keys(count);
  for (std::size_t i = 0; i < count; ++i) keys[i] = (high(random, i) << 24) | i;
  return keys;
}

TEST(SortPositionKeys, OrdersAsAComparisonSortDoes) {
  struct Case {
    const char* what;
    std::size_t count;
    std::uint64_t (*high)(std::mt19937_64&, std::size_t);
  } cases[] = {
      {"one key", 1, [](std::mt19937_64& r, std::size_t) { return r() >> 24; }},
      {"all high bits equal", 1000,
       [](std::mt19937_64&, std::size_t) { return std::uint64_t{0xABCDE12345}; }},
      // As the ranking makes them: an alpha byte, a 12-bit neighbourhood sum, a scramble.
      {"few alpha values, many ties", 70000,
       [](std::mt19937_64& r, std::size_t) {
         return (std::uint64_t{(r() % 3) * 127} << 32) | ((r() % 40) << 20);
       }},
      {"every bit in play", 65536, [](std::mt19937_64& r, std::size_t) { return r() >> 24; }},
      {"descending", 5000,
       [](std::mt19937_64&, std::size_t i) { return std::uint64_t{0xFFFFFFFFFF} - i; }},
      {"highest values", 300,
       [](std::mt19937_64& r, std::size_t) {
         return (std::uint64_t{0xFFFFFFFF00}) | (r() & 0xFF);
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint64_t> keys = PositionKeys(c.count, c.high);
    std::vector<std::uint64_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    SortPositionKeys(keys);
    EXPECT_EQ(keys, expected) << c.what;
  }
  std::vector<std::uint64_t> none;
  SortPositionKeys(none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
