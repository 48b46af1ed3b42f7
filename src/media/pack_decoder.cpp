#include "media/pack_decoder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "media/pack_format_tables.h"
#include "media/pack_reader.h"

namespace {

static_assert(
    ((kPackLiteralSymbols - 1) << kPackQuickLengthBits) <= 0xFFFF && kPackQuickLengthBits == 6,
    "a direct entry holds the largest symbol, and its length field is a 64-bit shift count");

constexpr std::uint32_t kRefillMainLoop = 8162;
constexpr std::uint32_t kRefillTableStart = 8167;
constexpr std::uint32_t kRefillTableLoop = 8187;
constexpr std::uint32_t kRefillKeep = 32;
constexpr std::uint32_t kFlushMargin = 270;

inline std::uint32_t Peek16(const PackDecoder* d) {
  // The three bytes holding the next 16 bits, read as one big-endian word (the slack after
  // the buffer keeps the fourth byte inside it).
  std::uint32_t v;
  std::memcpy(&v, d->input + d->inputAddress, 4);
  v = __builtin_bswap32(v);
  return (v >> (16 - d->inputBit)) & 0xFFFF;
}

inline void Skip(PackDecoder* d, std::uint32_t n) {
  d->inputAddress += (d->inputBit + n) >> 3;
  d->inputBit = (d->inputBit + n) & 7;
}

inline std::uint32_t ReadBits(PackDecoder* d, std::uint32_t width) {
  if (width == 0) return 0;
  std::uint32_t v = Peek16(d) >> (16 - width);
  Skip(d, width);
  return v;
}

void FirstFill(PackReader* r) {
  PackDecoder* d = &r->decoder;
  std::uint32_t n = PackReadPacked(r, d->input, kPackInputSize);
  d->inputAddress = 0;
  d->inputTop = static_cast<std::int32_t>(n);
  d->inputValidEnd = n;
}

void ResetForEntry(PackDecoder* d);

void Refill(PackReader* r) {
  PackDecoder* d = &r->decoder;
  constexpr std::uint32_t kept = kPackInputSize - kRefillKeep;
  std::memmove(d->input, d->input + kept, kRefillKeep);
  // The kept bytes hold the unread tail; the read position moves with them.
  d->inputAddress = d->inputAddress >= kept ? d->inputAddress - kept : (d->inputAddress & 31);
  std::uint32_t n = PackReadPacked(r, d->input + kRefillKeep, kept);
  if (n > 0) {
    d->inputTop = static_cast<std::int32_t>(n + kRefillKeep);
    d->inputValidEnd = n + kRefillKeep;
  } else {
    d->inputTop = static_cast<std::int32_t>(d->inputAddress);
    d->inputValidEnd = d->inputValidEnd > kept ? d->inputValidEnd - kept : 0;
  }
}

// The limit search: code length and symbol-list index for a left-aligned value b.
inline void SearchCode(const DecodeTable* t, std::uint32_t b, std::uint32_t* length,
                       std::uint32_t* index) {
  std::uint32_t L = 15;
  for (std::uint32_t k = 1; k < 15; ++k) {
    if (b < t->limits[k]) {
      L = k;
      break;
    }
  }
  std::uint32_t i = t->positions[L] + ((b - t->limits[L - 1]) >> (16 - L));
  *length = L;
  *index = i >= t->count ? 0 : i;
}

inline std::uint32_t DecodeSymbol(PackDecoder* d, const DecodeTable* t) {
  std::uint32_t b = Peek16(d) & 0xFFFE;
  std::uint16_t q = t->quick[b >> (16 - kPackQuickBits)];
  if (q != 0) {
    Skip(d, q & ((1u << kPackQuickLengthBits) - 1));
    return q >> kPackQuickLengthBits;
  }
  std::uint32_t length, index;
  SearchCode(t, b, &length, &index);
  Skip(d, length);
  return t->symbols[index];
}

void Flush(PackReader* r) {
  PackDecoder* d = &r->decoder;
  if (r->output != nullptr) {
    std::uint32_t from = d->flushedPosition, to = d->unpackPosition;
    std::uint64_t first = to < from ? kPackWindowSize - from : to - from;
    std::uint64_t second = to < from ? to : 0;
    std::uint64_t delivered = *r->outputLength;
    if (delivered + first + second > r->entry.unpackedSize) {
      d->remaining = -1;
      return;
    }
    std::memcpy(r->output + delivered, d->window + from, first);
    std::memcpy(r->output + delivered + first, d->window, second);
    *r->outputLength = static_cast<std::uint32_t>(delivered + first + second);
  }
  d->flushedPosition = d->unpackPosition;
}

void ReadTables(PackReader* r) {
  PackDecoder* d = &r->decoder;
  if (d->inputAddress > kRefillTableStart) Refill(r);
  std::uint32_t f = Peek16(d);
  d->audioMode = (f & 0x8000) != 0;
  if ((f & 0x4000) == 0) std::memset(d->previousLengths, 0, sizeof d->previousLengths);
  Skip(d, 2);
  std::uint32_t tableSize;
  if (d->audioMode) {
    d->channelCount = ((f >> 12) & 3) + 1;
    if (d->currentChannel >= d->channelCount) d->currentChannel = 0;
    Skip(d, 2);
    tableSize = kPackAudioSymbols * d->channelCount;
  } else {
    tableSize = kPackLzTableSize;
  }

  std::uint8_t bitLengths[kPackBitLengthSymbols];
  for (std::uint32_t i = 0; i < kPackBitLengthSymbols; ++i)
    bitLengths[i] = static_cast<std::uint8_t>(ReadBits(d, 4));
  PackMakeDecodeTable(&d->bitLengthTable, bitLengths, kPackBitLengthSymbols);

  std::uint8_t lengths[kPackMaxTableSize];
  std::uint32_t i = 0;
  while (i < tableSize) {
    if (d->inputAddress > kRefillTableLoop) Refill(r);
    std::uint32_t s = DecodeSymbol(d, &d->bitLengthTable);
    if (s < 16) {
      lengths[i] = static_cast<std::uint8_t>((s + d->previousLengths[i]) & 15);
      ++i;
    } else if (s == 16) {
      std::uint32_t n = ReadBits(d, 2) + 3;
      // A repeat at the very start has nothing to repeat: it repeats a zero length.
      std::uint8_t value = i > 0 ? lengths[i - 1] : 0;
      for (; n > 0 && i < tableSize; --n) lengths[i++] = value;
    } else {
      std::uint32_t n = s == 17 ? ReadBits(d, 3) + 3 : ReadBits(d, 7) + 11;
      for (; n > 0 && i < tableSize; --n) lengths[i++] = 0;
    }
  }

  if (d->audioMode) {
    for (std::uint32_t c = 0; c < d->channelCount; ++c)
      PackMakeDecodeTable(&d->audioTables[c], lengths + kPackAudioSymbols * c, kPackAudioSymbols);
  } else {
    PackMakeDecodeTable(&d->literalTable, lengths, kPackLiteralSymbols);
    PackMakeDecodeTable(&d->distanceTable, lengths + kPackLiteralSymbols, kPackDistanceSymbols);
    PackMakeDecodeTable(&d->repeatTable, lengths + kPackLiteralSymbols + kPackDistanceSymbols,
                        kPackRepeatSymbols);
  }
  std::memcpy(d->previousLengths, lengths, tableSize);
}

inline void WrapPosition(PackDecoder* d) {
  if (d->unpackPosition >= kPackWindowSize) {
    d->unpackPosition &= kPackWindowMask;
    d->windowWrapped = true;
  }
}

// Copies a match to window position `to` (below the window size); returns the position after
// it. The caller counts the bytes off.
inline std::uint32_t StoreMatch(PackDecoder* d, std::uint8_t* w, std::uint32_t to,
                                std::uint32_t length, std::uint32_t distance) {
  d->distanceCache[d->distanceCacheCounter & 3] = distance;
  d->distanceCacheCounter += 1;
  d->lastDistance = distance;
  d->lastLength = length;
  if (!d->windowWrapped && distance > to) {
    // The match reaches before the stream's first byte, into window that was never written
    // and reads as zero.
    for (std::uint32_t k = 0; k < length; ++k) {
      std::uint32_t from = (to - distance) & kPackWindowMask;
      w[to] = from < to ? w[from] : 0;
      if (++to == kPackWindowSize) {
        to = 0;
        d->windowWrapped = true;
      }
    }
    return to;
  }
  std::uint32_t from = (to - distance) & kPackWindowMask;
  if (to + length <= kPackWindowSize && from + length <= kPackWindowSize) {
    // No wrap on either side: a plain forward byte copy (it repeats bytes just written when
    // the distance is shorter than the length).
    if (distance >= length && distance < kPackWindowSize) {
      // (At the full window distance source and target are the same bytes: the loop below.)
      // Source and target are apart: short matches go as two overlapping word copies that
      // write exactly the match's bytes, longer ones through memcpy.
      if (length >= 8 && length <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, w + from, 8);
        std::memcpy(&tail, w + from + length - 8, 8);
        std::memcpy(w + to, &head, 8);
        std::memcpy(w + to + length - 8, &tail, 8);
      } else if (length >= 4 && length < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, w + from, 4);
        std::memcpy(&tail, w + from + length - 4, 4);
        std::memcpy(w + to, &head, 4);
        std::memcpy(w + to + length - 4, &tail, 4);
      } else if (length < 4) {
        for (std::uint32_t k = 0; k < length; ++k) w[to + k] = w[from + k];
      } else {
        std::memcpy(w + to, w + from, length);
      }
    } else if (distance >= 8 && distance < kPackWindowSize) {
      // Overlapping, but each eight-byte step reads only bytes already written.
      std::uint32_t k = 0;
      for (; k + 8 <= length; k += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, w + from + k, 8);
        std::memcpy(w + to + k, &chunk, 8);
      }
      for (; k < length; ++k) w[to + k] = w[from + k];
    } else {
      for (std::uint32_t k = 0; k < length; ++k) w[to + k] = w[from + k];
    }
    if (to + length == kPackWindowSize) d->windowWrapped = true;
    return (to + length) & kPackWindowMask;
  }
  std::uint32_t start = to;
  for (std::uint32_t k = 0; k < length; ++k) {
    w[to] = w[(to - distance) & kPackWindowMask];
    to = (to + 1) & kPackWindowMask;
  }
  if (to < start) d->windowWrapped = true;
  return to;
}

// The bit input of the main loop, kept in locals: up to 64 bits of the input from the current
// position on, most significant first. Callers make sure enough bits are cached (Ensure)
// before the peeks and skips of a symbol, so those run without checks; the position in the
// buffer is worked out from the end of the cached bits only when it is asked for.
struct BitIn {
  const std::uint8_t* in;
  std::uint32_t end;  // bit position just past the cached bits
  std::uint64_t cache = 0;
  std::uint32_t cached = 0;
  BitIn(const std::uint8_t* input, std::uint32_t address, std::uint32_t bit)
      : in(input), end(address * 8 + bit) {}
  std::uint32_t position() const { return end - cached; }
  std::uint32_t address() const { return position() >> 3; }
  std::uint32_t bit() const { return position() & 7; }
  void Reload() {
    const std::uint32_t from = position();
    std::uint64_t v;
    std::memcpy(&v, in + (from >> 3), 8);  // within the slack after the buffer
    cache = __builtin_bswap64(v) << (from & 7);
    cached = 64 - (from & 7);
    end = (from & ~7u) + 64;
  }
  // At least n (<= 57) bits are cached afterwards.
  void Ensure(std::uint32_t n) {
    if (cached < n) Reload();
  }
  void Moved(std::uint32_t address, std::uint32_t bit) {
    end = address * 8 + bit;
    cached = 0;
  }
  std::uint32_t Peek16() const { return static_cast<std::uint32_t>(cache >> 48); }
  void Skip(std::uint32_t n) {
    cache <<= n;
    cached -= n;
  }
  std::uint32_t Read(std::uint32_t width) {
    if (width == 0) return 0;
    std::uint32_t v = Peek16() >> (16 - width);
    Skip(width);
    return v;
  }
  std::uint32_t Decode(const DecodeTable* t) {
    const std::uint32_t q = t->quick[cache >> (64 - kPackQuickBits)];
    if (q != 0) {
      cache <<= q & 63;  // the shift count is the entry's low bits
      cached -= q & ((1u << kPackQuickLengthBits) - 1);
      return q >> kPackQuickLengthBits;
    }
    std::uint32_t b = Peek16() & 0xFFFE;
    std::uint32_t length, index;
    SearchCode(t, b, &length, &index);
    Skip(length);
    return t->symbols[index];
  }
};

void ResetForEntry(PackDecoder* d) {
  d->currentChannel = 0;
  d->channelDelta = 0;
  std::memset(d->channels, 0, sizeof d->channels);
  std::memset(d->distanceCache, 0, sizeof d->distanceCache);
  d->distanceCacheCounter = 0;
  d->lastDistance = 0;
  d->lastLength = 0;
  // The window is not cleared: bytes the stream never wrote read as zero (see StoreMatch).
  d->windowWrapped = false;
  std::memset(d->previousLengths, 0, sizeof d->previousLengths);
  d->unpackPosition = 0;
  d->flushedPosition = 0;
}

}  // namespace

void PackResetDecoder(PackDecoder* d) {
  std::memset(&d->literalTable, 0, sizeof d->literalTable);
  std::memset(&d->distanceTable, 0, sizeof d->distanceTable);
  std::memset(&d->repeatTable, 0, sizeof d->repeatTable);
  std::memset(d->audioTables, 0, sizeof d->audioTables);
  d->audioMode = false;
  d->channelCount = 1;
  d->primed = false;
  ResetForEntry(d);
}

void PackMakeDecodeTable(DecodeTable* table, const std::uint8_t* lengths, std::uint32_t n) {
  std::uint32_t lenCount[16] = {};
  for (std::uint32_t i = 0; i < n; ++i) lenCount[lengths[i] & 15] += 1;
  lenCount[0] = 0;
  std::uint32_t next[16] = {};
  table->limits[0] = 0;
  table->positions[0] = 0;
  std::uint64_t N = 0;
  bool oversubscribed = false;
  for (std::uint32_t k = 1; k < 16; ++k) {
    N = 2 * (N + lenCount[k]);
    std::uint64_t M = N << (15 - k);
    if (M > 0x10000) oversubscribed = true;
    table->limits[k] = static_cast<std::uint32_t>(M > 0xFFFF ? 0xFFFF : M);
    table->positions[k] = table->positions[k - 1] + lenCount[k - 1];
    next[k] = table->positions[k];
  }
  std::memset(table->symbols, 0, sizeof table->symbols);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t L = lengths[i] & 15;
    if (L != 0) table->symbols[next[L]++] = i;
  }
  table->count = n;

  // Codes of up to kPackQuickBits bits get direct entries for every prefix they begin.
  std::memset(table->quick, 0, sizeof table->quick);
  if (!oversubscribed) {
    // The limits are exact: the j-th symbol of length L has code limits[L-1] / 2^(16-L) + j.
    for (std::uint32_t L = 1; L <= static_cast<std::uint32_t>(kPackQuickBits); ++L) {
      std::uint32_t first = table->limits[L - 1] >> (16 - L);
      std::uint32_t span = 1u << (kPackQuickBits - L);
      for (std::uint32_t j = 0; j < lenCount[L]; ++j) {
        std::uint16_t entry = static_cast<std::uint16_t>(
            table->symbols[table->positions[L] + j] << kPackQuickLengthBits | L);
        std::uint16_t* at = table->quick + ((first + j) << (kPackQuickBits - L));
        for (std::uint32_t k = 0; k < span; ++k) at[k] = entry;
      }
    }
    return;
  }
  // A damaged, over-full code: each prefix whose whole range searches to one short code gets
  // its entry; the search is monotone in the value, so agreeing ends mean the range agrees.
  constexpr std::uint32_t shift = 16 - kPackQuickBits;
  for (std::uint32_t p = 0; p < (1u << kPackQuickBits); ++p) {
    std::uint32_t lo = p << shift, hi = (lo | ((1u << shift) - 1)) & 0xFFFE;
    std::uint32_t loLength, loIndex, hiLength, hiIndex;
    SearchCode(table, lo, &loLength, &loIndex);
    SearchCode(table, hi, &hiLength, &hiIndex);
    if (loLength == hiLength && loIndex == hiIndex &&
        loLength <= static_cast<std::uint32_t>(kPackQuickBits))
      table->quick[p] =
          static_cast<std::uint16_t>(table->symbols[loIndex] << kPackQuickLengthBits | loLength);
  }
}

namespace {

typedef std::uint32_t Lanes __attribute__((vector_size(16)));

// Adds |x| lane by lane (as the two's complement magnitude, wrapping like the scalar sum).
inline void AddMagnitudes(std::uint32_t* sums, Lanes x) {
  Lanes sign = reinterpret_cast<Lanes>(
      reinterpret_cast<__attribute__((vector_size(16))) std::int32_t>(x) >> 31);
  Lanes sum;
  std::memcpy(&sum, sums, sizeof sum);
  sum += (x ^ sign) - sign;
  std::memcpy(sums, &sum, sizeof sum);
}

__attribute__((always_inline)) inline std::uint8_t DecodeAudioByte(AudioChannelState* v,
                                                                   std::int32_t* channelDelta,
                                                                   std::uint32_t symbol) {
  // Scalars in locals and single stores back: copying the record whole made the processor
  // wait on partly forwarded stores.
  const std::int32_t shared = *channelDelta;
  const std::int32_t lastDelta = v->lastDelta, lastChar = v->lastChar;
  const std::int32_t D4 = v->D3, D3 = v->D2, D2 = lastDelta - v->D1, D1 = lastDelta;
  v->D4 = D4;
  v->D3 = D3;
  v->D2 = D2;
  v->D1 = D1;
  const std::uint32_t byteCount = v->byteCount + 1;
  v->byteCount = byteCount;
  std::int32_t p =
      8 * lastChar + v->K1 * D1 + v->K2 * D2 + v->K3 * D3 + v->K4 * D4 + v->K5 * shared;
  p = (p >> 3) & 0xFF;
  const std::int32_t ch = p - static_cast<std::int32_t>(symbol);
  const std::uint32_t d =
      static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(symbol)) * 8);
  // Error sums of the byte's delta against each predictor term taken with either sign:
  // |d|, |d - D1|, |d + D1|, ..., |d - shared|, |d + shared| (the twelfth lane is spare).
  const std::uint32_t u1 = static_cast<std::uint32_t>(D1), u2 = static_cast<std::uint32_t>(D2),
                      u3 = static_cast<std::uint32_t>(D3), u4 = static_cast<std::uint32_t>(D4),
                      u5 = static_cast<std::uint32_t>(shared);
  const Lanes dd = {d, d, d, d};
  const Lanes zero = {0, 0, 0, 0};
  // The terms and their negations interleaved, then moved one lane up: the twelve lanes
  // {0, D1, -D1, D2, -D2, D3, -D3, D4, -D4, shared, -shared, 0} from a few shuffles.
  const Lanes plus = {u1, u2, u3, u4};
  const Lanes minus = zero - plus;
  const Lanes low = __builtin_shufflevector(plus, minus, 0, 4, 1, 5);   // D1 -D1 D2 -D2
  const Lanes high = __builtin_shufflevector(plus, minus, 2, 6, 3, 7);  // D3 -D3 D4 -D4
  const Lanes last = {0, u5, 0u - u5, 0};
  std::uint32_t* dif = v->Dif;
  AddMagnitudes(dif, dd - __builtin_shufflevector(zero, low, 0, 4, 5, 6));
  AddMagnitudes(dif + 4, dd - __builtin_shufflevector(low, high, 3, 4, 5, 6));
  AddMagnitudes(dif + 8, dd - __builtin_shufflevector(high, last, 3, 5, 6, 7));
  const std::int32_t newDelta = static_cast<std::int8_t>(static_cast<std::uint8_t>(ch - lastChar));
  v->lastDelta = newDelta;
  *channelDelta = newDelta;
  v->lastChar = ch;

  if ((byteCount & 0x1F) == 0) {
    std::uint32_t minDif = dif[0];
    int m = 0;
    for (int i = 1; i < 11; ++i) {
      if (dif[i] < minDif) {
        minDif = dif[i];
        m = i;
      }
    }
    std::memset(dif, 0, sizeof v->Dif);
    std::int32_t* weights[5] = {&v->K1, &v->K2, &v->K3, &v->K4, &v->K5};
    if (m > 0) {
      std::int32_t* k = weights[(m - 1) / 2];
      if (m & 1) {
        if (*k >= -16) *k -= 1;
      } else {
        if (*k < 16) *k += 1;
      }
    }
  }
  return static_cast<std::uint8_t>(ch & 0xFF);
}

#if defined(__SSE2__)

// One channel's predictor held in locals for a run of multimedia bytes, in 16-bit lanes: the
// weights, deltas and a run's error sums all fit (|K| <= 17, |delta| <= 128, |Dk| <= 255, a
// sum covers at most 32 bytes of at most 1279 each), so one vector operation does the work
// of eight.
//
// The four deltas D1..D4 are differences of the channel's recent byte deltas: with history
// g = {last delta, the one before, ...}, the next byte uses D1 = g0, D2 = g0 - g1, D3 = g1 - g2,
// D4 = g2 - g3. So the history is what is kept; shifting it one lane and subtracting gives
// {-D1, D2, D3, D4} at once, and the first weight is kept negated to match.
struct AudioLocal {
  __m128i history;   // this channel's byte deltas, newest first (five are kept meaningful)
  __m128i weights;   // -K1, K2, K3, K4, then zeros
  __m128i difMinus;  // |d + D1|, |d - D2|, |d - D3|, |d - D4|, |d - shared|, |d|, -, -
  __m128i difPlus;   // |d - D1|, |d + D2|, |d + D3|, |d + D4|, |d + shared|, -, -, -
  std::int32_t K5;
  std::int32_t lastChar;
  std::uint32_t byteCount;
};

inline void LoadChannel(AudioLocal* v, const AudioChannelState& s) {
  auto w = [](std::int32_t x) { return static_cast<short>(x); };
  auto u = [](std::uint32_t x) { return static_cast<short>(x & 0xFFFF); };
  const std::int32_t g2 = s.D1 - s.D2, g3 = g2 - s.D3, g4 = g3 - s.D4;
  v->history = _mm_setr_epi16(w(s.lastDelta), w(s.D1), w(g2), w(g3), w(g4), 0, 0, 0);
  v->weights = _mm_setr_epi16(w(-s.K1), w(s.K2), w(s.K3), w(s.K4), 0, 0, 0, 0);
  const std::uint32_t* f = s.Dif;
  v->difMinus = _mm_setr_epi16(u(f[2]), u(f[3]), u(f[5]), u(f[7]), u(f[9]), u(f[0]), 0, 0);
  v->difPlus = _mm_setr_epi16(u(f[1]), u(f[4]), u(f[6]), u(f[8]), u(f[10]), 0, 0, 0);
  v->K5 = s.K5;
  v->lastChar = s.lastChar;
  v->byteCount = s.byteCount;
}

inline void StoreChannel(AudioChannelState* s, const AudioLocal& v) {
  alignas(16) std::int16_t g[8], K[8];
  alignas(16) std::uint16_t minus[8], plus[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(g), v.history);
  _mm_store_si128(reinterpret_cast<__m128i*>(K), v.weights);
  _mm_store_si128(reinterpret_cast<__m128i*>(minus), v.difMinus);
  _mm_store_si128(reinterpret_cast<__m128i*>(plus), v.difPlus);
  s->K1 = -K[0];
  s->K2 = K[1];
  s->K3 = K[2];
  s->K4 = K[3];
  s->K5 = v.K5;
  s->lastDelta = g[0];
  s->D1 = g[1];
  s->D2 = g[1] - g[2];
  s->D3 = g[2] - g[3];
  s->D4 = g[3] - g[4];
  s->lastChar = v.lastChar;
  s->byteCount = v.byteCount;
  std::uint32_t* f = s->Dif;
  const std::uint32_t dif[12] = {minus[5], plus[0],  minus[0], minus[1], plus[1], minus[2],
                                 plus[2],  minus[3], plus[3],  minus[4], plus[4], 0};
  std::memcpy(f, dif, sizeof dif);
}

// Index of the smallest error sum in the order Dif[0..10]; the first of equal values wins.
__attribute__((noinline)) int SmallestError(__m128i minusSums, __m128i plusSums) {
  alignas(16) std::uint16_t minus[8], plus[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(minus), minusSums);
  _mm_store_si128(reinterpret_cast<__m128i*>(plus), plusSums);
  const std::uint32_t dif[11] = {minus[5], plus[0],  minus[0], minus[1], plus[1], minus[2],
                                 plus[2],  minus[3], plus[3],  minus[4], plus[4]};
  std::uint32_t least = dif[0];
  int m = 0;
  for (int i = 1; i < 11; ++i) {
    if (dif[i] < least) {
      least = dif[i];
      m = i;
    }
  }
  return m;
}

// Moves a weight one step down (within -17) or up (within 16).
inline std::int32_t Nudged(std::int32_t k, bool down) {
  if (down) return k >= -16 ? k - 1 : k;
  return k < 16 ? k + 1 : k;
}

// Applies the weight change of error index m (1..8) to the vector of -K1, K2, K3, K4.
__attribute__((noinline)) __m128i NudgedWeights(__m128i weights, int m) {
  alignas(16) std::int16_t K[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(K), weights);
  const int k = (m - 1) / 2;
  const std::int32_t current = k == 0 ? -K[0] : K[k];
  const std::int32_t next = Nudged(current, (m & 1) != 0);
  K[k] = static_cast<std::int16_t>(k == 0 ? -next : next);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(K));
}

inline __m128i Magnitudes(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// The same computation as DecodeAudioByte on a channel held in locals.
__attribute__((always_inline)) inline std::uint8_t PredictByte(AudioLocal& v, std::int32_t& shared,
                                                               std::uint32_t symbol) {
  const __m128i older = _mm_slli_si128(v.history, 2);
  const __m128i terms = _mm_sub_epi16(older, v.history);  // -D1, D2, D3, D4, ...
  // -K1 * -D1 + K2 D2 in the first 32-bit lane, K3 D3 + K4 D4 in the second.
  const __m128i pairs = _mm_madd_epi16(v.weights, terms);
  const std::int32_t dot = _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 1)));
  std::int32_t p = 8 * v.lastChar + dot + v.K5 * shared;
  p = (p >> 3) & 0xFF;
  const std::int32_t ch = p - static_cast<std::int32_t>(symbol);
  const std::int32_t d = static_cast<std::int8_t>(symbol) * 8;
  const __m128i dd = _mm_set1_epi16(static_cast<short>(d));
  // -D1, D2, D3, D4, shared, then zeros (the zeros collect |d|).
  const __m128i lowFour = _mm_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
  const __m128i all = _mm_insert_epi16(_mm_and_si128(terms, lowFour), shared, 4);
  v.difMinus = _mm_add_epi16(v.difMinus, Magnitudes(_mm_sub_epi16(dd, all)));
  v.difPlus = _mm_add_epi16(v.difPlus, Magnitudes(_mm_add_epi16(dd, all)));
  const std::int32_t newDelta =
      static_cast<std::int8_t>(static_cast<std::uint8_t>(ch - v.lastChar));
  v.history = _mm_insert_epi16(older, newDelta, 0);
  shared = newDelta;
  v.lastChar = ch;
  if ((++v.byteCount & 0x1F) == 0) {
    const int m = SmallestError(v.difMinus, v.difPlus);
    v.difMinus = v.difPlus = _mm_setzero_si128();
    if (m >= 1 && m <= 8)
      v.weights = NudgedWeights(v.weights, m);
    else if (m >= 9)
      v.K5 = Nudged(v.K5, m == 9);
  }
  return static_cast<std::uint8_t>(ch & 0xFF);
}

#else

// Without SSE2 a run keeps each channel's record in locals and steps it with the byte decoder.
typedef AudioChannelState AudioLocal;
inline void LoadChannel(AudioLocal* v, const AudioChannelState& s) { *v = s; }
inline void StoreChannel(AudioChannelState* s, const AudioLocal& v) { *s = v; }
__attribute__((always_inline)) inline std::uint8_t PredictByte(AudioLocal& v, std::int32_t& shared,
                                                               std::uint32_t symbol) {
  return DecodeAudioByte(&v, &shared, symbol);
}

#endif

// Decodes up to `budget` multimedia bytes of C channels into out, with every channel's state in
// locals for the whole run. Local slot j holds channel (current + j) mod C, so the unrolled
// round always starts at slot 0. Stops early at the table-switch symbol (sets *tableSwitch).
// Returns the bytes written; the decoder's channel states and current channel are updated.
// What a run hands back: the bit input after it, the bytes written, and whether it stopped at
// the table-switch symbol. (The bit input travels by value so that the main loop's copy never
// has its address taken and can stay in registers.)
struct AudioRunResult {
  BitIn bits;
  std::uint32_t written;
  bool tableSwitch;
};

template <std::uint32_t C>
AudioRunResult DecodeAudioRun(PackDecoder* d, BitIn bits, std::uint8_t* out, std::uint32_t budget) {
  bool tableSwitch = false;
  const std::uint32_t first = d->currentChannel;
  AudioLocal slot[C];
  const DecodeTable* table[C];
  for (std::uint32_t j = 0; j < C; ++j) {
    LoadChannel(&slot[j], d->channels[(first + j) % C]);
    table[j] = &d->audioTables[(first + j) % C];
  }
  std::int32_t shared = d->channelDelta;
  std::uint32_t written = 0;
  auto step = [&]<std::uint32_t j>() __attribute__((always_inline))->bool {
    if (written == budget) return false;
    bits.Ensure(16);
    const std::uint32_t s = bits.Decode(table[j]);
    if (s == kPackAudioTableSwitchSymbol) {
      tableSwitch = true;
      return false;
    }
    out[written++] = PredictByte(slot[j], shared, s);
    return true;
  };
  for (;;) {
    if (!step.template operator()<0>()) break;
    if constexpr (C > 1)
      if (!step.template operator()<1>()) break;
    if constexpr (C > 2)
      if (!step.template operator()<2>()) break;
    if constexpr (C > 3)
      if (!step.template operator()<3>()) break;
  }
  for (std::uint32_t j = 0; j < C; ++j) StoreChannel(&d->channels[(first + j) % C], slot[j]);
  d->channelDelta = shared;
  d->currentChannel = (first + written) % C;
  return AudioRunResult{bits, written, tableSwitch};
}

}  // namespace

std::uint8_t PackDecodeAudioByte(AudioChannelState* v, std::int32_t* channelDelta,
                                 std::uint32_t symbol) {
  return DecodeAudioByte(v, channelDelta, symbol);
}

namespace {

// Up to this many bytes past a match may be written by its copy when the output has room.
constexpr std::uint32_t kCopyOvershoot = 16;

// Copies a match inside the output buffer, which holds the stream from its first byte. With
// `roomy` the copy may write up to kCopyOvershoot bytes past the match (they are rewritten
// later), so it goes in whole words; each word reads only bytes that are already final.
inline void CopyMatchInOutput(std::uint8_t* out, std::uint32_t to, std::uint32_t length,
                              std::uint32_t distance, bool roomy) {
  std::uint8_t* dst = out + to;
  if (distance > to) {
    // The match reaches before the stream's first byte, where the window reads as zero.
    for (std::uint32_t k = 0; k < length; ++k)
      dst[k] = to + k >= distance ? out[to + k - distance] : 0;
    return;
  }
  const std::uint8_t* src = dst - distance;
  if (roomy) {
    if (distance >= 16) {
      for (std::uint32_t k = 0; k < length; k += 16) std::memcpy(dst + k, src + k, 16);
      return;
    }
    if (distance >= 8) {
      for (std::uint32_t k = 0; k < length; k += 8) std::memcpy(dst + k, src + k, 8);
      return;
    }
    if (distance == 1) {
      std::memset(dst, src[0], length);
      return;
    }
  }
  for (std::uint32_t k = 0; k < length; ++k) dst[k] = src[k];
}

template <bool kDirect>
void DecodeLoop(PackReader* r) {
  PackDecoder* d = &r->decoder;
  // The hot state lives in locals: stores into the window may alias the decoder's fields and
  // would force them to be re-read after every byte. It goes back to the decoder around
  // every call that uses it there.
  BitIn bits(d->input, d->inputAddress, d->inputBit);
  std::uint32_t pos = d->unpackPosition;
  std::int64_t remaining = d->remaining;
  std::uint32_t flushed = d->flushedPosition, validEnd = d->inputValidEnd;
  // Direct: the wanted entry of a fresh stream is decoded straight into its output buffer,
  // which holds every byte the stream made and so serves as the window (no match reaches
  // further back than the window size). Otherwise the window and its flushes.
  std::uint8_t* const w = kDirect ? r->output : d->window;
  // The checks at the top of the loop pass while the position stays under posLimit and the
  // input address within addressLimit; only then are they skipped. Any reload forces them.
  std::uint32_t posLimit = 0, addressLimit = 0;
  auto save = [&] {
    d->inputAddress = bits.address();
    d->inputBit = bits.bit();
    d->unpackPosition = pos;
    d->remaining = remaining;
  };
  // Changes only with a table read.
  bool audioMode = d->audioMode;
  auto load = [&] {
    audioMode = d->audioMode;
    bits.Moved(d->inputAddress, d->inputBit);
    pos = d->unpackPosition;
    remaining = d->remaining;
    flushed = d->flushedPosition;
    validEnd = d->inputValidEnd;
    posLimit = 0;
  };

  // Stores a match at pos and counts it off. In the output buffer a match longer than what
  // is left of the entry is an overrun: nothing is written and decoding stops.
  auto store = [&](std::uint32_t length, std::uint32_t distance) __attribute__((always_inline)) {
    if constexpr (kDirect) {
      d->distanceCache[d->distanceCacheCounter & 3] = distance;
      d->distanceCacheCounter += 1;
      d->lastDistance = distance;
      d->lastLength = length;
      if (length > remaining) {
        remaining = -1;
        return false;
      }
      CopyMatchInOutput(w, pos, length, distance,
                        remaining >= std::int64_t{length} + kCopyOvershoot);
      pos += length;
    } else {
      pos = StoreMatch(d, w, pos, length, distance);
    }
    remaining -= length;
    return true;
  };

  while (remaining > 0) {
    if (pos >= posLimit || bits.address() > addressLimit) {
      if (!kDirect && pos >= kPackWindowSize) {
        pos &= kPackWindowMask;
        d->windowWrapped = true;
      }
      if (bits.address() > kRefillMainLoop) {
        save();
        Refill(r);
        load();
      }
      if (bits.address() > validEnd) {
        d->inputOverrun = true;
        break;
      }
      if (!kDirect && flushed != pos && ((flushed - pos) & kPackWindowMask) < kFlushMargin) {
        save();
        Flush(r);
        load();
        if (remaining < 0) break;
      }
      addressLimit = validEnd < kRefillMainLoop ? validEnd : kRefillMainLoop;
      // Flushing is due once the position comes within kFlushMargin bytes behind the flushed
      // one (going round the window); the window's end is a stop as well.
      constexpr std::uint32_t gap = kFlushMargin - 1;
      if (kDirect)
        posLimit = 0xFFFFFFFFu;  // the output has no wrap and no flush; matches check their room
      else if (flushed <= pos)
        posLimit = flushed >= gap ? kPackWindowSize : flushed + kPackWindowSize - gap;
      else
        posLimit = flushed >= gap ? flushed - gap : 0;
    }

    if (audioMode) {
      // As many bytes as can go before any check above could be due: each takes one byte of
      // window and at most 15 bits of input.
      std::uint64_t budget = kDirect ? static_cast<std::uint64_t>(remaining) : posLimit - pos;
      if (static_cast<std::uint64_t>(remaining) < budget)
        budget = static_cast<std::uint64_t>(remaining);
      const std::uint64_t bitsLeft = (std::uint64_t{addressLimit} + 1) * 8 - bits.position();
      const std::uint64_t symbolsLeft = (bitsLeft + 14) / 15;
      if (symbolsLeft < budget) budget = symbolsLeft;
      const std::uint32_t n32 = static_cast<std::uint32_t>(budget);
      const AudioRunResult run = d->channelCount == 1   ? DecodeAudioRun<1>(d, bits, w + pos, n32)
                                 : d->channelCount == 2 ? DecodeAudioRun<2>(d, bits, w + pos, n32)
                                 : d->channelCount == 3 ? DecodeAudioRun<3>(d, bits, w + pos, n32)
                                                        : DecodeAudioRun<4>(d, bits, w + pos, n32);
      bits = run.bits;
      pos += run.written;
      remaining -= run.written;
      if (run.tableSwitch) {
        save();
        ReadTables(r);
        load();
      }
      continue;
    }

    bits.Ensure(16);
    std::uint32_t s = bits.Decode(&d->literalTable);
    if (s < 256) {
      w[pos] = static_cast<std::uint8_t>(s);
      pos += 1;
      remaining -= 1;
      continue;
    }
    // The rest of a match reads at most 36 bits (5 + 15 + 16 for a long one).
    bits.Ensure(36);
    if (s >= kPackLongMatchSymbol) {
      std::uint32_t i = s - kPackLongMatchSymbol;
      std::uint32_t length = kPackLengthBase[i] + 3 + bits.Read(kPackLengthBits[i]);
      std::uint32_t dc = bits.Decode(&d->distanceTable);
      std::uint32_t distance = kPackDistance.base[dc] + 1 + bits.Read(kPackDistance.bits[dc]);
      if (distance >= kPackLongerFrom) length += 1;
      if (distance >= kPackLongerStillFrom) length += 1;
      if (!store(length, distance)) break;
    } else if (s == kPackLzTableSwitchSymbol) {
      save();
      ReadTables(r);
      load();
    } else if (s == kPackRepeatLastSymbol) {
      if (!store(d->lastLength, d->lastDistance)) break;
    } else if (s < kPackShortMatchSymbol) {
      std::uint32_t distance =
          d->distanceCache[(d->distanceCacheCounter - (s - kPackCachedDistanceSymbol + 1)) & 3];
      std::uint32_t rc = bits.Decode(&d->repeatTable);
      std::uint32_t length = kPackLengthBase[rc] + 2 + bits.Read(kPackLengthBits[rc]);
      if (distance >= kPackCachedLongerFrom) length += 1;
      if (distance >= kPackLongerFrom) length += 1;
      if (distance >= kPackLongerStillFrom) length += 1;
      if (!store(length, distance)) break;
    } else {
      std::uint32_t i = s - kPackShortMatchSymbol;
      std::uint32_t distance = kPackShortBase[i] + 1 + bits.Read(kPackShortBits[i]);
      if (!store(2, distance)) break;
    }
  }
  save();
}

}  // namespace

bool PackDecodeEntry(PackReader* r, bool continuesSolid) {
  PackDecoder* d = &r->decoder;
  d->inputBit = 0;
  d->inputAddress = 0;
  d->inputOverrun = false;
  std::memset(d->input + kPackInputSize, 0, kPackInputSlack);
  if (!continuesSolid) {
    ResetForEntry(d);
  } else if (!d->primed) {
    // Nothing earlier in this pack set up the stream it claims to continue: start from the
    // zero state rather than from whatever the fresh window holds.
    PackResetDecoder(d);
  }
  FirstFill(r);
  if (!continuesSolid) ReadTables(r);
  d->primed = true;

  // A fresh stream whose bytes are all delivered goes straight into the output buffer.
  const bool direct = r->output != nullptr && !continuesSolid && *r->outputLength == 0;
  if (direct)
    DecodeLoop<true>(r);
  else
    DecodeLoop<false>(r);

  if (!d->inputOverrun && d->remaining >= 0) {
    if (!direct) WrapPosition(d);
    if (d->inputTop >= static_cast<std::int32_t>(d->inputAddress) + 5) {
      if (d->audioMode) {
        if (DecodeSymbol(d, &d->audioTables[d->currentChannel]) == kPackAudioTableSwitchSymbol)
          ReadTables(r);
      } else if (DecodeSymbol(d, &d->literalTable) == kPackLzTableSwitchSymbol) {
        ReadTables(r);
      }
    }
  }
  if (direct) {
    // Every byte made is in place; an overrun stopped before writing past the entry.
    *r->outputLength = d->unpackPosition;
    // The window holds nothing of this stream: a later entry cannot continue it.
    d->primed = false;
    return !d->inputOverrun;
  }
  WrapPosition(d);
  Flush(r);
  return !d->inputOverrun;
}
