#include "media/pack_crc32.h"

#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <wmmintrin.h>
#define QUELLORIN_CRC_CARRYLESS 1
#endif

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

const SliceTables& Slices() {
  static const SliceTables s;
  return s;
}

std::uint32_t BytewiseUpdate(std::uint32_t value, const std::uint8_t* bytes, std::size_t length) {
  const std::uint32_t* t = Slices().slice[0];
  for (std::size_t i = 0; i < length; ++i) value = t[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}

#if defined(QUELLORIN_CRC_CARRYLESS)

// Folding constants: x^n mod P for the fold distances, bit-reflected and shifted left by one,
// as the reflected form of the code needs. Four lanes fold over 512 bits, one over 128.
constexpr long long kFold512Low = 0x154442bd4LL;   // x^(512 + 32)
constexpr long long kFold512High = 0x1c6e41596LL;  // x^(512 - 32)
constexpr long long kFold128Low = 0x1751997d0LL;   // x^(128 + 32)
constexpr long long kFold128High = 0x0ccaa009eLL;  // x^(128 - 32)

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

#endif

}  // namespace

void PackCrc32BuildTable(PackCrc32Table* table) {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
    table->entries[i] = c;
  }
}

std::uint32_t PackCrc32UpdatePortable(std::uint32_t value, const std::uint8_t* bytes,
                                      std::size_t length) {
  // Long runs go sixteen bytes a step through tables derived from the same polynomial; the
  // result is the byte-by-byte one.
  const SliceTables& s = Slices();
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    std::uint32_t a, b, c, e;
    std::memcpy(&a, bytes + i, 4);
    std::memcpy(&b, bytes + i + 4, 4);
    std::memcpy(&c, bytes + i + 8, 4);
    std::memcpy(&e, bytes + i + 12, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    a = __builtin_bswap32(a);
    b = __builtin_bswap32(b);
    c = __builtin_bswap32(c);
    e = __builtin_bswap32(e);
#endif
    a ^= value;
    value = s.slice[15][a & 0xFF] ^ s.slice[14][(a >> 8) & 0xFF] ^ s.slice[13][(a >> 16) & 0xFF] ^
            s.slice[12][a >> 24] ^ s.slice[11][b & 0xFF] ^ s.slice[10][(b >> 8) & 0xFF] ^
            s.slice[9][(b >> 16) & 0xFF] ^ s.slice[8][b >> 24] ^ s.slice[7][c & 0xFF] ^
            s.slice[6][(c >> 8) & 0xFF] ^ s.slice[5][(c >> 16) & 0xFF] ^ s.slice[4][c >> 24] ^
            s.slice[3][e & 0xFF] ^ s.slice[2][(e >> 8) & 0xFF] ^ s.slice[1][(e >> 16) & 0xFF] ^
            s.slice[0][e >> 24];
  }
  return BytewiseUpdate(value, bytes + i, length - i);
}

bool PackCrc32HasCarrylessMultiply() {
#if defined(QUELLORIN_CRC_CARRYLESS)
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return has;
#else
  return false;
#endif
}

#if defined(QUELLORIN_CRC_CARRYLESS)
__attribute__((target("pclmul,sse2")))
#endif
std::uint32_t
PackCrc32UpdateCarryless(std::uint32_t value, const std::uint8_t* bytes, std::size_t length) {
#if defined(QUELLORIN_CRC_CARRYLESS)
  if (length < 64) return PackCrc32UpdatePortable(value, bytes, length);
  // The message is folded 128 bits at a time onto four lanes, then onto one; what is left is
  // a 16-byte remainder with the same CRC from a zero start, finished through the tables with
  // the tail. The running value enters as an exclusive-or into the first four bytes.
  __m128i x0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(value)));
  __m128i x1 = Load(bytes + 16), x2 = Load(bytes + 32), x3 = Load(bytes + 48);
  std::size_t i = 64;
  const __m128i k512 = _mm_set_epi64x(kFold512High, kFold512Low);
  for (; i + 64 <= length; i += 64) {
    x0 = Fold(x0, k512, Load(bytes + i));
    x1 = Fold(x1, k512, Load(bytes + i + 16));
    x2 = Fold(x2, k512, Load(bytes + i + 32));
    x3 = Fold(x3, k512, Load(bytes + i + 48));
  }
  const __m128i k128 = _mm_set_epi64x(kFold128High, kFold128Low);
  __m128i x = Fold(Fold(Fold(x0, k128, x1), k128, x2), k128, x3);
  for (; i + 16 <= length; i += 16) x = Fold(x, k128, Load(bytes + i));
  alignas(16) std::uint8_t rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
  return PackCrc32UpdatePortable(PackCrc32UpdatePortable(0, rest, 16), bytes + i, length - i);
#else
  return PackCrc32UpdatePortable(value, bytes, length);
#endif
}

std::uint32_t PackCrc32Update(const PackCrc32Table* table, std::uint32_t value,
                              const std::uint8_t* bytes, std::size_t length) {
  if (length >= 64 && PackCrc32HasCarrylessMultiply())
    return PackCrc32UpdateCarryless(value, bytes, length);
  if (length >= 16) return PackCrc32UpdatePortable(value, bytes, length);
  for (std::size_t i = 0; i < length; ++i)
    value = table->entries[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}
