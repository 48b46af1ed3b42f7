#include "media/pack_crc32.h"

#include <cstring>

namespace {

// Tables for sixteen bytes at a time: slice[k][i] is the CRC of byte i followed by k zero bytes.
struct SliceTables {
  std::uint32_t slice[16][256];
  SliceTables() {
    PackCrc32Table base;
    PackCrc32BuildTable(&base);
    for (int i = 0; i < 256; ++i) slice[0][i] = base.entries[i];
    for (int k = 1; k < 16; ++k)
      for (int i = 0; i < 256; ++i)
        slice[k][i] = (slice[k - 1][i] >> 8) ^ slice[0][slice[k - 1][i] & 0xFF];
  }
};

}  // namespace

void PackCrc32BuildTable(PackCrc32Table* table) {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
    table->entries[i] = c;
  }
}

std::uint32_t PackCrc32Update(const PackCrc32Table* table, std::uint32_t value,
                              const std::uint8_t* bytes, std::size_t length) {
  // Long runs go sixteen bytes a step through tables derived from the same polynomial; the
  // result is the byte-by-byte one.
  static const SliceTables s;
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    std::uint32_t a, b, c, e;
    std::memcpy(&a, bytes + i, 4);
    std::memcpy(&b, bytes + i + 4, 4);
    std::memcpy(&c, bytes + i + 8, 4);
    std::memcpy(&e, bytes + i + 12, 4);
    a ^= value;
    value = s.slice[15][a & 0xFF] ^ s.slice[14][(a >> 8) & 0xFF] ^ s.slice[13][(a >> 16) & 0xFF] ^
            s.slice[12][a >> 24] ^ s.slice[11][b & 0xFF] ^ s.slice[10][(b >> 8) & 0xFF] ^
            s.slice[9][(b >> 16) & 0xFF] ^ s.slice[8][b >> 24] ^ s.slice[7][c & 0xFF] ^
            s.slice[6][(c >> 8) & 0xFF] ^ s.slice[5][(c >> 16) & 0xFF] ^ s.slice[4][c >> 24] ^
            s.slice[3][e & 0xFF] ^ s.slice[2][(e >> 8) & 0xFF] ^ s.slice[1][(e >> 16) & 0xFF] ^
            s.slice[0][e >> 24];
  }
  for (; i + 8 <= length; i += 8) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, bytes + i, 4);
    std::memcpy(&hi, bytes + i + 4, 4);
    lo ^= value;
    value = s.slice[7][lo & 0xFF] ^ s.slice[6][(lo >> 8) & 0xFF] ^ s.slice[5][(lo >> 16) & 0xFF] ^
            s.slice[4][lo >> 24] ^ s.slice[3][hi & 0xFF] ^ s.slice[2][(hi >> 8) & 0xFF] ^
            s.slice[1][(hi >> 16) & 0xFF] ^ s.slice[0][hi >> 24];
  }
  for (; i < length; ++i) value = table->entries[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}
