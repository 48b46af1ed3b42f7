/*
 * Checks MeanSquareOfPcm and HashPcm on sounds built in memory. The mean square is compared bit
 * for bit with a plain loop that adds the squares in sample order, so a faster way of summing may
 * not change even the last bit of the result. The hash has no reference value: the tests only ask
 * that equal bytes hash alike and that small edits, other lengths and swapped words hash
 * differently.
 */
#include "platform/audio/pcm_measures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The in-order double sums every result must match to the bit.
double InOrderMeanSquare(const Bytes& pcm, int bits) {
  double sum = 0.0;
  std::size_t count = 0;
  if (bits == 8) {
    for (; count < pcm.size(); ++count) {
      // Unsigned samples centred on 128: byte 0 becomes -1.0, 128 becomes 0.0 and 255 becomes
      // 127/128.
      const double v = (pcm[count] - 128.0) / 128.0;
      sum += v * v;
    }
  } else {
    // Testing i + 1 leaves out an odd last byte and, unlike size() - 1, cannot wrap round when
    // there are no bytes.
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2, ++count) {
      // Low byte first; the cast brings back the sign, so the bytes 00 80 give -32768 and v is
      // -1.0.
      const double v = static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8)) / 32768.0;
      sum += v * v;
    }
  }
  // Without a whole sample the mean is 0.0 rather than 0/0, which would be NaN.
  return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

Bytes Noise(std::size_t bytes, unsigned seed) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(seed);
  Bytes out(bytes);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Bytes Filled(std::size_t bytes, std::uint8_t value) { return Bytes(bytes, value); }

Bytes Sixteen(std::initializer_list<std::int16_t> samples) {
  Bytes out;
  for (std::int16_t s : samples) {
    out.push_back(static_cast<std::uint8_t>(s & 0xFF));
    out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
  }
  return out;
}

TEST(PcmMeasures, MeanSquareIsTheInOrderSumToTheBit) {
  struct Case {
    const char* what;
    Bytes pcm;
    int bits;
  };
  // The counts leave remainders on purpose: 4099 samples and 100003 bytes are both 3 past a
  // multiple of four, and 1001 bytes are 500 samples and a spare byte.
  const Case cases[] = {
      {"no bytes, 16-bit", {}, 16},
      {"no bytes, 8-bit", {}, 8},
      {"one byte of a 16-bit sample", {0x7F}, 16},
      {"odd byte count, 16-bit", Noise(1001, 1), 16},
      {"full scale negative, 16-bit", Sixteen({-32768, -32768, -32768}), 16},
      {"full scale both ways, 16-bit", Sixteen({32767, -32768, 32767, -32768, 1}), 16},
      {"full scale negative, sixteen in a row (pairs of squares reach 2^31)",
       Sixteen({-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768,
                -32768, -32768, -32768, -32768, -32768, -32768, -32768}),
       16},
      {"noise, 16-bit, not a multiple of four samples", Noise(2 * 4099, 2), 16},
      {"a long noise, 16-bit", Noise(2 * 300000, 3), 16},
      {"silence, 8-bit", Filled(77, 128), 8},
      {"extremes, 8-bit", Filled(13, 0), 8},
      {"noise, 8-bit, not a multiple of four", Noise(100003, 4), 8},
  };
  for (const Case& c : cases) {
    const double expected = InOrderMeanSquare(c.pcm, c.bits);
    const double got = MeanSquareOfPcm(c.pcm.data(), c.pcm.size(), c.bits);
    std::uint64_t a, b;
    std::memcpy(&a, &expected, sizeof a);
    std::memcpy(&b, &got, sizeof b);
    EXPECT_EQ(a, b) << c.what << ": " << expected << " vs " << got;
  }
}

TEST(PcmMeasures, MeanSquareOfALongSoundKeepsTheInOrderRounding) {
  // Past 2^23 samples the in-order sum rounds; the result must still be its double.
  const Bytes pcm = Noise(2 * ((std::size_t{1} << 23) + 5), 5);
  const double expected = InOrderMeanSquare(pcm, 16);
  const double got = MeanSquareOfPcm(pcm.data(), pcm.size(), 16);
  EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof got));
}

TEST(PcmMeasures, HashTellsEveryOneBitChangeAndLengthApart) {
  const Bytes base = Noise(103, 6);  // three 32-byte strides and a tail
  const std::uint64_t baseHash = HashPcm(base.data(), base.size());
  // The copy lies at another address, so the hash may depend on the contents alone.
  EXPECT_EQ(baseHash, HashPcm(Bytes(base).data(), base.size())) << "equal bytes, equal hash";
  std::set<std::uint64_t> seen{baseHash};
  for (std::size_t at = 0; at < base.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      Bytes changed = base;
      changed[at] ^= static_cast<std::uint8_t>(1u << bit);
      // insert reports false for a hash already in the set, so each change is compared with the
      // base and with every earlier change.
      EXPECT_TRUE(seen.insert(HashPcm(changed.data(), changed.size())).second)
          << "byte " << at << " bit " << bit;
    }
  // Zeros added or taken away, in the strides or in the tail, change it too.
  for (std::size_t length : {0u, 1u, 31u, 32u, 33u, 64u, 96u, 102u}) {
    const Bytes zeros(length, 0);
    EXPECT_TRUE(seen.insert(HashPcm(zeros.data(), zeros.size())).second) << length << " zeros";
  }
}

TEST(PcmMeasures, HashSeesWordsSwappedBetweenStrides) {
  // Two strides whose words trade places: the same multiset of words, other bytes.
  Bytes a = Noise(64, 7);
  Bytes b = a;
  // Both halves are read from a, which stays untouched, so no temporary is needed for the swap.
  std::memcpy(b.data(), a.data() + 32, 32);
  std::memcpy(b.data() + 32, a.data(), 32);
  EXPECT_NE(HashPcm(a.data(), a.size()), HashPcm(b.data(), b.size()));
  Bytes c = a;  // lanes trading words within one stride
  std::memcpy(c.data(), a.data() + 8, 8);
  std::memcpy(c.data() + 8, a.data(), 8);
  EXPECT_NE(HashPcm(a.data(), a.size()), HashPcm(c.data(), c.size()));
}

}  // namespace
