#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "huffman_code.h"

namespace {

// Sum of 2^-length over the used symbols, scaled by 2^15: exactly 2^15 for a complete code.
std::uint64_t KraftSum(const std::vector<std::uint8_t>& lengths) {
  std::uint64_t sum = 0;
  for (std::uint8_t l : lengths)
    if (l) sum += 1ull << (15 - l);
  return sum;
}

TEST(HuffmanCodeTest, SkewedStatisticsStayWithinFifteenBitsAndComplete) {
  // Fibonacci frequencies would need a code as deep as the alphabet is long.
  std::vector<std::uint64_t> freq(40);
  freq[0] = freq[1] = 1;
  for (std::size_t i = 2; i < freq.size(); ++i) freq[i] = freq[i - 1] + freq[i - 2];
  std::vector<std::uint8_t> lengths = BuildCodeLengths(freq);
  for (std::size_t i = 0; i < freq.size(); ++i) {
    EXPECT_GE(lengths[i], 1) << i;
    EXPECT_LE(lengths[i], 15) << i;
  }
  EXPECT_EQ(KraftSum(lengths), 1u << 15);
}

TEST(HuffmanCodeTest, CodesAreCompleteEvenForOneOrNoSymbol) {
  struct Case {
    std::vector<std::uint64_t> freq;
  };
  for (const Case& c : {Case{{0, 0, 5, 0}}, Case{{0, 0, 0}}, Case{{7, 0, 0, 0, 9}}}) {
    std::vector<std::uint8_t> lengths = BuildCodeLengths(c.freq);
    EXPECT_EQ(KraftSum(lengths), 1u << 15);
    for (std::size_t i = 0; i < c.freq.size(); ++i)
      if (c.freq[i]) {
        EXPECT_GT(lengths[i], 0) << i;
      }
  }
}

TEST(HuffmanCodeTest, CanonicalCodesArePrefixFreeAndOrderedByLengthThenSymbol) {
  std::mt19937 rng(3);
  std::vector<std::uint64_t> freq(298);
  for (auto& f : freq) f = rng() % 3 ? rng() % 5000 : 0;
  HuffmanCode code = MakeCanonicalCode(BuildCodeLengths(freq));
  // Left-aligned to 16 bits, codes sorted by (length, symbol) must rise strictly and never
  // be a prefix of the next.
  std::vector<std::pair<int, int>> order;
  for (std::size_t i = 0; i < code.lengths.size(); ++i)
    if (code.lengths[i]) order.push_back({code.lengths[i], static_cast<int>(i)});
  std::sort(order.begin(), order.end());
  for (std::size_t k = 1; k < order.size(); ++k) {
    auto [la, a] = order[k - 1];
    auto [lb, b] = order[k];
    std::uint32_t prevEnd = (std::uint32_t{code.codes[a]} + 1) << (16 - la);
    std::uint32_t start = std::uint32_t{code.codes[b]} << (16 - lb);
    EXPECT_LE(prevEnd, start) << a << " then " << b;
  }
}

}  // namespace
