#include "platform/audio/pcm_measures.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ull;  // FNV's 64-bit prime
constexpr std::uint64_t kBasis = 0xcbf29ce484222325ull;

// Folds a word into a lane: the multiply carries low bits up, the shift brings high bits down.
inline std::uint64_t Fold(std::uint64_t lane, std::uint64_t word) {
  lane = (lane ^ word) * kPrime;
  return lane ^ (lane >> 29);
}

// The final scramble of a lane, so that lanes differing in one bit differ in about half.
inline std::uint64_t Scramble(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// In-order double sums of squares, the form every result must equal.
double InOrderMeanSquare16(const std::uint8_t* pcm, std::size_t bytes) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < bytes; i += 2, ++count) {
    const double v = static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8)) / 32768.0;
    sum += v * v;
  }
  return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// The sum of the squares of `count` 16-bit little-endian samples, exact.
std::uint64_t SumOfSquares16(const std::uint8_t* pcm, std::size_t count) {
  std::uint64_t total = 0;
  std::size_t n = 0;
#if defined(__SSE2__)
  // Eight samples a step: pairs of squares added as 32-bit words, which at most reach 2^31 and
  // so fit unsigned, then widened into two 64-bit sums.
  __m128i low = _mm_setzero_si128();
  __m128i high = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (; n + 8 <= count; n += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcm + 2 * n));
    const __m128i pairs = _mm_madd_epi16(s, s);
    low = _mm_add_epi64(low, _mm_unpacklo_epi32(pairs, zero));
    high = _mm_add_epi64(high, _mm_unpackhi_epi32(pairs, zero));
  }
  std::uint64_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 2), high);
  total = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
  for (; n < count; ++n) {
    const std::int32_t s = static_cast<std::int16_t>(pcm[2 * n] | (pcm[2 * n + 1] << 8));
    total += static_cast<std::uint64_t>(s * s);
  }
  return total;
}

}  // namespace

// Four separate multiplies a stride: made into vector code, a 64-bit multiply by this prime turns
// into shifts and adds several times slower than the scalar multiplies.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
std::uint64_t
HashPcm(const void* pcm, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(pcm);
  // Four lanes over 32-byte strides: four independent multiplies instead of one a byte.
  std::uint64_t lane[4] = {kBasis, kBasis ^ 1, kBasis ^ 2, kBasis ^ 3};
  std::size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, p + i, sizeof w);
    for (int k = 0; k < 4; ++k) lane[k] = Fold(lane[k], w[k]);
  }
  std::uint64_t tail = kBasis;
  for (; i < bytes; ++i) tail = (tail ^ p[i]) * kPrime;
  std::uint64_t h = Scramble(static_cast<std::uint64_t>(bytes) ^ tail);
  for (std::uint64_t l : lane) h = Scramble(h ^ Scramble(l));
  return h;
}

double MeanSquareOfPcm(const std::uint8_t* pcm, std::size_t bytes, int bitsPerSample) {
  if (bitsPerSample == 8) {
    // Each square is d*d/2^14 with d*d <= 2^14: an in-order double sum of under 2^39 of them
    // stays an exact multiple of 2^-14, which is what the integer sum gives.
    if (bytes == 0) return 0.0;
    std::uint64_t sums[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= bytes; i += 4)
      for (int k = 0; k < 4; ++k) {
        const int d = static_cast<int>(pcm[i + k]) - 128;
        sums[k] += static_cast<std::uint64_t>(d * d);
      }
    for (; i < bytes; ++i) {
      const int d = static_cast<int>(pcm[i]) - 128;
      sums[0] += static_cast<std::uint64_t>(d * d);
    }
    const std::uint64_t total = sums[0] + sums[1] + sums[2] + sums[3];
    return std::ldexp(static_cast<double>(total), -14) / static_cast<double>(bytes);
  }
  const std::size_t count = bytes / 2;
  if (count == 0) return 0.0;
  // Each square is s*s/2^30 with s*s <= 2^30: the in-order sum is exact while it holds fewer
  // than 2^23 of them. Longer sounds (over three minutes at 44.1 kHz) are summed in order.
  if (count >= (std::size_t{1} << 23)) return InOrderMeanSquare16(pcm, bytes);
  const std::uint64_t total = SumOfSquares16(pcm, count);
  return std::ldexp(static_cast<double>(total), -30) / static_cast<double>(count);
}
