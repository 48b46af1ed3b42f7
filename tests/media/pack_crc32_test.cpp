/*
 * Checks the CRC-32 routines against a known check value, against a plain table loop and against
 * themselves when the input is split. The values passed around are raw running values: a caller
 * starts from all ones and inverts only at the very end, which is what lets one call carry on from
 * another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/pack_crc32.h"
#include "media_test_support.h"

namespace {

using namespace media_test;

// The reference takes one table step per byte and inverts nothing. Its table comes from
// PackCrc32BuildTable, so it shows that the paths agree with that table; the check value below
// ties the result to the standard.
std::uint32_t ByteByByte(std::uint32_t value, const std::uint8_t* bytes, std::size_t length) {
  PackCrc32Table t;
  PackCrc32BuildTable(&t);
  for (std::size_t i = 0; i < length; ++i)
    value = t.entries[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}

TEST(PackCrc32Test, CheckValueOfTheStandardString) {
  const std::string text = "123456789";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  PackCrc32Table t;
  PackCrc32BuildTable(&t);
  EXPECT_EQ(~PackCrc32Update(&t, 0xFFFFFFFFu, bytes, text.size()), 0xCBF43926u);
  EXPECT_EQ(~PackCrc32UpdatePortable(0xFFFFFFFFu, bytes, text.size()), 0xCBF43926u);
}

// Lengths around every step size and fold width, at odd start offsets and with running values
// carried in: the table path, the carry-less path and the dispatching entry point all agree
// with the byte-by-byte definition.
TEST(PackCrc32Test, EveryPathGivesTheByteByByteValue) {
  // Must hold the greatest length plus the greatest offset, 65536 + 13 bytes.
  const Bytes data = RandomBytes(70000, 5);
  PackCrc32Table t;
  PackCrc32BuildTable(&t);
  const std::size_t lengths[] = {0,  1,   15,  16,  17,  31,  48,  63,  64,   65,   79,
                                 80, 127, 128, 129, 191, 192, 255, 256, 1000, 4099, 65536};
  const std::uint32_t starts[] = {0xFFFFFFFFu, 0, 0x12345678u};
  const bool carryless = PackCrc32HasCarrylessMultiply();
  for (std::size_t length : lengths)
    for (std::size_t offset : {0, 1, 7, 13})
      for (std::uint32_t start : starts) {
        const std::uint8_t* p = data.data() + offset;
        const std::uint32_t want = ByteByByte(start, p, length);
        SCOPED_TRACE("length " + std::to_string(length) + " offset " + std::to_string(offset));
        EXPECT_EQ(PackCrc32UpdatePortable(start, p, length), want);
        EXPECT_EQ(PackCrc32Update(&t, start, p, length), want);
        if (carryless) {
          EXPECT_EQ(PackCrc32UpdateCarryless(start, p, length), want);
        }
      }
  // Reported only after the loops, so the other two paths have been checked by then.
  if (!carryless) GTEST_SKIP() << "no carry-less multiply on this processor: portable path only";
}

// A running value split anywhere gives the value of the whole.
TEST(PackCrc32Test, SplitRunsContinueTheValue) {
  const Bytes data = RandomBytes(5000, 6);
  PackCrc32Table t;
  PackCrc32BuildTable(&t);
  const std::uint32_t whole = PackCrc32Update(&t, 0xFFFFFFFFu, data.data(), data.size());
  // Cuts at 1 and 4999 leave a single byte on one side; 63 and 64 fall on either side of a 64-byte
  // step.
  for (std::size_t cut : {1, 63, 64, 200, 4999}) {
    std::uint32_t v = PackCrc32Update(&t, 0xFFFFFFFFu, data.data(), cut);
    v = PackCrc32Update(&t, v, data.data() + cut, data.size() - cut);
    EXPECT_EQ(v, whole) << "cut at " << cut;
  }
}

}  // namespace
