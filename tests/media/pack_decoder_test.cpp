#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "huffman_code.h"
#include "media/pack_decoder.h"
#include "media_test_support.h"
#include "stream_encoder.h"

namespace {

using namespace media_test;

// An archive of one compressed entry whose packed bytes are given.
Bytes ArchiveOfStream(const Bytes& packed, const Bytes& content) {
  PackInputEntry e = File("x.bin", content, true);
  Bytes a = MakeArchive({e});
  // Turn the stored entry into a compressed one carrying `packed`.
  // Sized once and filled by copies: GCC 12 reads an insert after the copied header as writing
  // out of bounds (-Warray-bounds), which it does not.
  const std::size_t header = kFirstEntry + 32 + 5;
  Bytes b(header + packed.size());
  std::copy(a.begin(), a.begin() + header, b.begin());
  std::copy(packed.begin(), packed.end(), b.begin() + header);
  Put32(b, kFirstEntry + 7, static_cast<std::uint32_t>(packed.size()));
  b[kFirstEntry + 25] = 0x33;
  return b;
}

std::vector<std::uint8_t> LzLengths(std::initializer_list<std::pair<int, int>> codes) {
  std::vector<std::uint8_t> l(kPackLzTableSize, 0);
  for (auto [symbol, length] : codes) l[symbol] = static_cast<std::uint8_t>(length);
  return l;
}

TEST(PackDecoderTest, DistanceOneLengthTenRepeatsTheLastByte) {
  // Literal 'A', then a long match: symbol 277 (length 7 + 3 = 10), distance code 0 (1).
  PackStreamEncoder enc;
  enc.BeginEntry(false);
  std::vector<std::uint8_t> l = LzLengths(
      {{'A', 2}, {'B', 2}, {277, 2}, {269, 2}, {298 + 0, 1}, {298 + 1, 1}, {346, 1}, {347, 1}});
  enc.WriteLzTables(l, false);
  enc.WriteLzSymbol('B');
  enc.WriteLzSymbol('A');
  enc.WriteLzSymbol(277);
  enc.WriteDistanceSymbol(0);
  Bytes expected = {'B'};
  expected.insert(expected.end(), 11, 'A');
  Bytes packed = enc.FinishEntry();
  Extraction x = ExtractEntry(ArchiveOfStream(packed, expected), "x.bin");
  EXPECT_EQ(x.result, 1);
  EXPECT_EQ(x.bytes, expected);
}

TEST(PackDecoderTest, MatchAtTheFullWindowDistanceRepeatsTheBytesOneWindowBack) {
  // "ab", then matches of length 258 at distance 2 until the window has wrapped, then a match
  // at distance 0x100000: source and target are the same window bytes.
  PackStreamEncoder enc;
  enc.BeginEntry(false);
  enc.WriteLzTables(LzLengths({{'a', 2},
                               {'b', 2},
                               {297, 2},
                               {269, 2},
                               {298 + 1, 1},
                               {298 + 47, 1},
                               {346, 1},
                               {347, 1}}),
                    false);
  enc.WriteLzSymbol('a');
  enc.WriteLzSymbol('b');
  std::size_t size = 2;
  while (size <= 0x100000) {
    enc.WriteLzSymbol(297);
    enc.WriteBits(31, 5);        // length 224 + 31 + 3 = 258
    enc.WriteDistanceSymbol(1);  // distance 2
    size += 258;
  }
  enc.WriteLzSymbol(297);
  enc.WriteBits(0, 5);
  enc.WriteDistanceSymbol(47);
  enc.WriteBits(0xFFFF, 16);  // 983040 + 65535 + 1 = 0x100000; length 224 + 3 + 2
  size += 229;
  Bytes expected(size);
  for (std::size_t i = 0; i < size; ++i) expected[i] = (i & 1) ? 'b' : 'a';
  Extraction x = ExtractEntry(ArchiveOfStream(enc.FinishEntry(), expected), "x.bin");
  EXPECT_EQ(x.result, 1);
  EXPECT_TRUE(x.bytes == expected);
}

TEST(PackDecoderTest, RepeatCodesUseTheDistanceCache) {
  // "abcd" literals, match (dist 4, len 4) in the long form, then symbol 256 repeats it and
  // symbol 257 reuses distance 4 with a repeat-length code of 0 (length 2).
  PackStreamEncoder enc;
  enc.BeginEntry(false);
  std::vector<std::uint8_t> l = LzLengths({{'a', 3},
                                           {'b', 3},
                                           {'c', 3},
                                           {'d', 3},
                                           {256, 3},
                                           {257, 3},
                                           {271, 3},
                                           {269, 3},
                                           {298 + 3, 1},
                                           {298 + 4, 1},
                                           {346, 1},
                                           {347, 1}});
  enc.WriteLzTables(l, false);
  for (char c : std::string("abcd")) enc.WriteLzSymbol(static_cast<std::uint8_t>(c));
  enc.WriteLzSymbol(271);      // length 1 + 3 = 4
  enc.WriteDistanceSymbol(3);  // distance 3 + 1 = 4
  enc.WriteLzSymbol(256);
  enc.WriteLzSymbol(257);
  enc.WriteRepeatSymbol(0);
  std::string text =
      "abcd"
      "abcd"
      "abcd"
      "ab";
  Bytes expected(text.begin(), text.end());
  EXPECT_EQ(ExtractEntry(ArchiveOfStream(enc.FinishEntry(), expected), "x.bin").bytes, expected);
}

TEST(PackDecoderTest, EntriesLongerThanTheWindowWrapInOrder) {
  // 1.6 MiB: a random block repeated at distances below the window size, so matches reach
  // back across the wrap.
  Bytes block = RandomBytes(700000, 11);
  Bytes content = block;
  content.insert(content.end(), block.begin(), block.end());
  content.insert(content.end(), block.begin(), block.begin() + 300000);
  std::vector<PackWrittenEntry> written;
  Bytes a = MakeArchive({File("big.bin", content)}, false, PackStreamMode::kLzOnly, &written);
  ASSERT_EQ(written[0].method, 0x33);
  EXPECT_LT(written[0].packedSize, 800000u);
  Extraction x = ExtractEntry(a, "big.bin");
  EXPECT_EQ(x.result, 1);
  EXPECT_TRUE(x.bytes == content);
}

TEST(PackDecoderTest, TwoChannelAudioRoundTripsAndBeatsLz) {
  Bytes audio = AudioBytes(60000, 2, 12);
  std::vector<PackWrittenEntry> automatic, lzOnly;
  Bytes a = MakeArchive({File("tone.raw", audio)}, false, PackStreamMode::kAuto, &automatic);
  MakeArchive({File("tone.raw", audio)}, false, PackStreamMode::kLzOnly, &lzOnly);
  EXPECT_GT(automatic[0].audioSegments, 0u);  // chosen because it wins
  EXPECT_LT(automatic[0].packedSize, lzOnly[0].packedSize);
  EXPECT_EQ(ExtractEntry(a, "tone.raw").bytes, audio);
}

std::vector<std::uint8_t> FlatAudioLengths(std::uint32_t channels) {
  // 256 symbols of 8 bits and the table-read symbol of 8 bits would be 257 codes; give
  // symbols 0..255 lengths 8 except symbol 255 (9) and 256 (9): a complete code.
  std::vector<std::uint8_t> l(kPackAudioSymbols * channels, 8);
  for (std::uint32_t c = 0; c < channels; ++c) {
    l[kPackAudioSymbols * c + 255] = 9;
    l[kPackAudioSymbols * c + 256] = 9;
  }
  return l;
}

TEST(PackDecoderTest, FewerChannelsThanTheCurrentOneRestartAtChannelZero) {
  // Three channels: a byte on channel 0 (symbol 156 gives byte 100), one on channel 1, then a
  // table read on channel 2's table switching to two channels. The next byte decodes on
  // channel 0, whose prediction is now 100, so symbol 0 gives 100; channel 2 would give 0.
  PackStreamEncoder enc;
  enc.BeginEntry(false);
  enc.WriteAudioTables(FlatAudioLengths(3), 3, false);
  enc.WriteAudioSymbol(0, 156);
  enc.WriteAudioSymbol(1, 0);
  enc.WriteAudioSymbol(2, 256);
  enc.WriteAudioTables(FlatAudioLengths(2), 2, true);
  enc.WriteAudioSymbol(0, 0);
  Bytes expected = {100, 0, 100};
  Extraction x = ExtractEntry(ArchiveOfStream(enc.FinishEntry(), expected), "x.bin");
  EXPECT_EQ(x.result, 1);
  EXPECT_EQ(x.bytes, expected);
}

// The i-th symbol of one of six input kinds that between them drive the multimedia
// predictor's weights to both ends.
std::uint32_t PatternSymbol(unsigned pattern, int i, std::mt19937& rng) {
  switch (pattern) {
    case 0: return rng() & 0xFF;
    case 1: return (i & 1) ? 0x7F : 0x81;
    case 2: return static_cast<std::uint32_t>(i * 7) & 0xFF;
    case 3: return (i / 5) & 1 ? 0x40 : 0xC0;
    case 4: return 1;
    default: return rng() % 5;
  }
}

TEST(PackDecoderTest, AudioWeightsStayWithinTheirBounds) {
  // Drive the predictor with several kinds of input and watch every weight; the inputs are
  // chosen so the weights do reach both ends.
  std::int32_t low = 0, high = 0;
  for (unsigned pattern = 0; pattern < 6; ++pattern) {
    AudioChannelState v{};
    std::int32_t delta = 0;
    std::mt19937 rng(pattern);
    for (int i = 0; i < 200000; ++i) {
      const std::uint32_t s = PatternSymbol(pattern, i, rng);
      PackDecodeAudioByte(&v, &delta, s);
      for (std::int32_t k : {v.K1, v.K2, v.K3, v.K4, v.K5}) {
        ASSERT_GE(k, -17);
        ASSERT_LE(k, 16);
        low = std::min(low, k);
        high = std::max(high, k);
      }
    }
  }
  EXPECT_EQ(low, -17);
  EXPECT_EQ(high, 16);
}

// Multimedia bytes decoded in runs agree with the byte-by-byte predictor, for every channel
// count and for symbol patterns that drive the weights to both ends, across table reads that
// change the channel count (keeping the channel states) in the middle of a round.
TEST(PackDecoderTest, MultimediaRunsMatchTheBytewisePredictor) {
  PackStreamEncoder enc;
  enc.BeginEntry(false);
  AudioChannelState states[4] = {};
  std::int32_t delta = 0;
  std::uint32_t channels = 1, current = 0;
  Bytes expected;
  std::mt19937 rng(21);
  const std::uint32_t counts[] = {1, 4, 3, 2, 4, 1, 2, 3};
  for (unsigned block = 0; block < 8; ++block) {
    if (block > 0) enc.WriteAudioSymbol(current, 256);
    channels = counts[block];
    if (current >= channels) current = 0;
    enc.WriteAudioTables(FlatAudioLengths(channels), channels, block > 0);
    const unsigned pattern = block % 6;
    for (int i = 0; i < 3001 + 7 * static_cast<int>(block); ++i) {
      const std::uint32_t s = PatternSymbol(pattern, i, rng);
      enc.WriteAudioSymbol(current, s);
      expected.push_back(PackDecodeAudioByte(&states[current], &delta, s));
      current = current + 1 == channels ? 0 : current + 1;
    }
  }
  Extraction x = ExtractEntry(ArchiveOfStream(enc.FinishEntry(), expected), "x.bin");
  EXPECT_EQ(x.result, 1);
  EXPECT_TRUE(x.bytes == expected);
}

// Writes a match of any length (2..260) and distance with the codes the decoder reads.
void WriteMatch(PackStreamEncoder& enc, std::uint32_t length, std::uint32_t distance) {
  static const std::uint32_t lengthBase[28] = {0,  1,  2,  3,   4,   5,   6,   7,  8,  10,
                                               12, 14, 16, 20,  24,  28,  32,  40, 48, 56,
                                               64, 80, 96, 112, 128, 160, 192, 224};
  static const std::uint32_t lengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                               2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
  if (length == 2) {
    static const std::uint32_t shortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
    static const std::uint32_t shortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
    int i = 7;
    while (shortBase[i] + 1 > distance) --i;
    enc.WriteLzSymbol(261 + i);
    enc.WriteBits(distance - 1 - shortBase[i], shortBits[i]);
    return;
  }
  std::uint32_t coded = length - 3 - (distance >= 0x2000) - (distance >= 0x40000);
  int i = 27;
  while (lengthBase[i] > coded) --i;
  enc.WriteLzSymbol(270 + i);
  enc.WriteBits(coded - lengthBase[i], lengthBits[i]);
  std::uint32_t base = 0;
  for (int dc = 0; dc < 48; ++dc) {
    std::uint32_t width = dc < 4 ? 0 : (dc < 36 ? dc / 2 - 1 : 16);
    if (distance - 1 < base + (1u << width)) {
      enc.WriteDistanceSymbol(dc);
      enc.WriteBits(distance - 1 - base, width);
      return;
    }
    base += 1u << width;
  }
}

// Every literal/length symbol, distance code and repeat-length code present.
std::vector<std::uint8_t> AllLzLengths() {
  std::vector<std::uint8_t> l(kPackLzTableSize, 0);
  for (std::uint32_t i = 0; i < kPackLiteralSymbols; ++i) l[i] = 9;
  for (std::uint32_t i = 0; i < kPackDistanceSymbols; ++i) l[kPackLiteralSymbols + i] = 6;
  for (std::uint32_t i = 0; i < kPackRepeatSymbols; ++i)
    l[kPackLiteralSymbols + kPackDistanceSymbols + i] = 5;
  return l;
}

// Overlapping and distant matches of many lengths, in the middle of an entry and as its very
// last bytes, and matches reaching before the first byte (zeros): the bytes are the ones a
// byte-by-byte copy gives, and nothing is written past the entry.
TEST(PackDecoderTest, MatchesOfEveryDistanceCopyTheirBytesUpToTheEntryEnd) {
  const std::uint32_t distances[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 300};
  const std::uint32_t lengths[] = {2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 100, 257, 258};
  std::mt19937 rng(31);
  for (std::uint32_t distance : distances)
    for (std::uint32_t length : lengths) {
      if (length == 2 && distance > 256) continue;
      PackStreamEncoder enc;
      enc.BeginEntry(false);
      enc.WriteLzTables(AllLzLengths(), false);
      Bytes expected;
      auto literal = [&](std::uint8_t b) {
        enc.WriteLzSymbol(b);
        expected.push_back(b);
      };
      auto match = [&](std::uint32_t n, std::uint32_t dist) {
        WriteMatch(enc, n, dist);
        for (std::uint32_t k = 0; k < n; ++k) {
          std::size_t at = expected.size();
          expected.push_back(at >= dist ? expected[at - dist] : 0);
        }
      };
      literal(static_cast<std::uint8_t>(rng()));
      match(length, distance + 3);  // reaches before the first byte
      for (int k = 0; k < 40; ++k) literal(static_cast<std::uint8_t>(rng()));
      match(length, distance);  // with room after it
      for (int k = 0; k < 20; ++k) literal(static_cast<std::uint8_t>('x' + k));
      match(length, distance);  // the entry's last bytes
      SCOPED_TRACE("distance " + std::to_string(distance) + " length " + std::to_string(length));
      Bytes archive = ArchiveOfStream(enc.FinishEntry(), expected);
      // Building the archive leaves copies of the right bytes in freed blocks of the entry's
      // size, which the extraction's buffer would reuse; scrub them so that only the decoder
      // can put the bytes there.
      void* blocks[8];
      for (void*& b : blocks) {
        b = std::malloc(expected.size());
        std::memset(b, 0xA5, expected.size());
      }
      for (void* b : blocks) std::free(b);
      Extraction x = ExtractEntry(archive, "x.bin");
      ASSERT_EQ(x.result, 1);
      ASSERT_TRUE(x.bytes == expected);
    }
}

TEST(PackDecoderTest, AMatchRunningPastTheEntryEndFails) {
  // 50 literals and a match of 100 bytes under an entry of 120: the match does not fit.
  PackStreamEncoder enc;
  enc.BeginEntry(false);
  enc.WriteLzTables(AllLzLengths(), false);
  Bytes content;
  for (int k = 0; k < 50; ++k) {
    enc.WriteLzSymbol('a' + k % 26);
    content.push_back(static_cast<std::uint8_t>('a' + k % 26));
  }
  WriteMatch(enc, 100, 26);
  for (int k = 0; k < 100; ++k) content.push_back(content[content.size() - 26]);
  content.resize(120);
  EXPECT_TRUE(ExtractEntry(ArchiveOfStream(enc.FinishEntry(), content), "x.bin").FailedCleanly());
}

TEST(PackDecoderTest, IndexBeyondTheSymbolCountDecodesAsTheFirstSymbol) {
  // Lengths 1,1,1 over-subscribe the code: the third symbol's index lies past the list.
  DecodeTable t;
  std::uint8_t lengths[3] = {1, 1, 1};
  PackMakeDecodeTable(&t, lengths, 3);
  EXPECT_EQ(t.count, 3u);
  EXPECT_EQ(t.limits[1], 0xFFFFu);
  EXPECT_EQ(t.symbols[0], 0u);
  EXPECT_EQ(t.symbols[2], 2u);
}

// The limit search a decode falls back on, written out from its definition.
void SearchByLimits(const DecodeTable& t, std::uint32_t b, std::uint32_t* length,
                    std::uint32_t* symbol) {
  std::uint32_t L = 15;
  for (std::uint32_t k = 1; k < 15; ++k)
    if (b < t.limits[k]) {
      L = k;
      break;
    }
  std::uint32_t index = t.positions[L] + ((b - t.limits[L - 1]) >> (16 - L));
  *length = L;
  *symbol = t.symbols[index >= t.count ? 0 : index];
}

TEST(PackDecoderTest, DirectLookupAgreesWithTheLimitSearch) {
  // Complete, incomplete and over-full codes alike: every prefix with a direct entry decodes
  // as the search would, for every value it covers.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::uint32_t n = 2 + rng() % 297;
    std::vector<std::uint8_t> lengths(n);
    int maxLength = 1 + rng() % 15;
    for (auto& l : lengths)
      l = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : 1 + rng() % maxLength);
    if (round % 3 == 0) {
      // A real code from frequencies.
      std::vector<std::uint64_t> freq(n);
      for (auto& f : freq) f = rng() % 4 == 0 ? 0 : 1 + rng() % 1000;
      lengths = BuildCodeLengths(freq);
    }
    DecodeTable t;
    PackMakeDecodeTable(&t, lengths.data(), n);
    for (std::uint32_t b = 0; b < 0x10000; b += 2) {
      std::uint16_t q = t.quick[b >> (16 - kPackQuickBits)];
      if (q == 0) continue;
      std::uint32_t length, symbol;
      SearchByLimits(t, b, &length, &symbol);
      ASSERT_EQ(q & ((1u << kPackQuickLengthBits) - 1), length)
          << "round " << round << " value " << b;
      ASSERT_EQ(q >> kPackQuickLengthBits, symbol) << "round " << round << " value " << b;
    }
  }
}

TEST(PackDecoderTest, StreamsThatRunPastTheirDataFail) {
  // A stream of table reads that ends long before its 5000 bytes: decoding stops where the
  // data ends instead of running on over stale input.
  PackStreamEncoder enc;
  enc.BeginEntry(false);
  std::vector<std::uint8_t> l =
      LzLengths({{269, 1}, {'a', 1}, {298, 1}, {299, 1}, {346, 1}, {347, 1}});
  enc.WriteLzTables(l, false);
  for (int i = 0; i < 3; ++i) {
    enc.WriteLzSymbol(269);
    enc.WriteLzTables(l, true);
  }
  Bytes packed = enc.FinishEntry();
  Bytes a = ArchiveOfStream(packed, Bytes(5000, 'a'));
  EXPECT_TRUE(ExtractEntry(a, "x.bin").FailedCleanly());

  // Garbage data under an honest header of a large size fails too.
  Bytes garbage = RandomBytes(20000, 13);
  Bytes content = TextBytes(2000000, 14);
  EXPECT_TRUE(ExtractEntry(ArchiveOfStream(garbage, content), "x.bin").FailedCleanly());
}

TEST(PackDecoderTest, TruncatedCompressedEntryFails) {
  Bytes content = TextBytes(100000, 15);
  Bytes a = MakeArchive({File("t.txt", content)});
  Bytes cut(a.begin(), a.end() - 200);
  Put32(cut, kFirstEntry + 7, static_cast<std::uint32_t>(cut.size() - kFirstEntry - 32 - 5));
  EXPECT_TRUE(ExtractEntry(cut, "t.txt").FailedCleanly());
}

}  // namespace
