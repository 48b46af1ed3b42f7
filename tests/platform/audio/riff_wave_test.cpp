/*
 * Builds small RIFF/WAVE images in memory and checks what ParseRiffWave reads from them or
 * refuses. Format and Chunk make the pieces and Riff joins them in the order given, so a test
 * controls chunk order, lengths and fields byte by byte. Two tests check the parsed fields of
 * accepted files. The rest is one parameterised test over a table of malformed files, either
 * assembled with a bad field or made from Good by altering bytes at fixed offsets.
 */
#include "platform/audio/riff_wave.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;
using audio_fixtures::Put16;
using audio_fixtures::Put32;
using audio_fixtures::PutTag;

// The length field holds the body size without the pad byte: a 5-byte body becomes 8 header bytes
// stating length 5, the five bytes and one zero, 14 in all. A reader has to step over that pad to
// find the next tag.
Bytes Chunk(const char* tag, const Bytes& body) {
  Bytes out;
  PutTag(out, tag);
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
  return out;
}

// Yields 16 bytes. `align` is taken as given, not derived from channels and bits, so a caller can
// make them disagree.
Bytes Format(unsigned tag, unsigned channels, unsigned rate, unsigned bits, unsigned align) {
  Bytes f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * align);
  Put16(f, align);
  Put16(f, bits);
  return f;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  PutTag(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out;
  PutTag(out, "RIFF");
  // Counts the WAVE tag and the chunks but not the 8 bytes of tag and length before them: Good
  // gives 4 + 24 + 72 = 100 for a 108-byte file.
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

const Bytes kSamples(64, 0x11);

TEST(RiffWaveTest, ReadsAPlainMonoFile) {
  Bytes file = audio_fixtures::ToneWave(440, 0.1, 22050);
  RiffWaveInfo info{};
  ASSERT_TRUE(ParseRiffWave(file.data(), file.size(), &info));
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.sampleRate, 22050);
  EXPECT_EQ(info.bitsPerSample, 16);
  // The result points into the caller's buffer, so `file` must outlive `info`. Offset 44 is 12
  // bytes of RIFF header, 24 of format chunk and 8 of data header.
  EXPECT_EQ(info.samples, file.data() + 44);
  EXPECT_EQ(info.sampleBytes, 2u * 2205u);
}

TEST(RiffWaveTest, SkipsOtherChunksIncludingOddLengthOnesAndTrimsAPartialFrame) {
  Bytes odd(5, 'x');
  Bytes samples(7, 0x22);  // three stereo 8-bit frames and one stray byte
  Bytes file = Riff({Chunk("LIST", odd), Chunk("fmt ", Format(1, 2, 8000, 8, 2)),
                     Chunk("fact", odd), Chunk("data", samples)});
  RiffWaveInfo info{};
  ASSERT_TRUE(ParseRiffWave(file.data(), file.size(), &info));
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.bitsPerSample, 8);
  EXPECT_EQ(info.sampleBytes, 6u);
}

struct Malformed {
  const char* name;
  std::function<Bytes()> make;
};

class RiffWaveMalformedTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(RiffWaveMalformedTest, IsRefused) {
  Bytes file = GetParam().make();
  RiffWaveInfo info{};
  EXPECT_FALSE(ParseRiffWave(file.data(), file.size(), &info));
}

Bytes Good() { return Riff({Chunk("fmt ", Format(1, 1, 22050, 16, 2)), Chunk("data", kSamples)}); }

INSTANTIATE_TEST_SUITE_P(
    Cases, RiffWaveMalformedTest,
    ::testing::Values(
        Malformed{"Empty", [] { return Bytes{}; }},
        Malformed{"HeaderOnly",
                  [] {
                    Bytes f = Good();
                    f.resize(12);
                    return f;
                  }},
        Malformed{"NotRiff",
                  [] {
                    Bytes f = Good();
                    f[0] = 'X';
                    return f;
                  }},
        Malformed{"NotWave",
                  [] {
                    Bytes f = Good();
                    f[8] = 'X';
                    return f;
                  }},
        Malformed{"NoDataChunk", [] { return Riff({Chunk("fmt ", Format(1, 1, 22050, 16, 2))}); }},
        Malformed{
            "DataBeforeFormat",
            [] {
              return Riff({Chunk("data", kSamples), Chunk("fmt ", Format(1, 1, 22050, 16, 2))});
            }},
        Malformed{"ShortFormat",
                  [] {
                    Bytes f = Format(1, 1, 22050, 16, 2);
                    f.resize(14);
                    return Riff({Chunk("fmt ", f), Chunk("data", kSamples)});
                  }},
        Malformed{
            "Compressed",
            [] {
              return Riff({Chunk("fmt ", Format(2, 1, 22050, 4, 2)), Chunk("data", kSamples)});
            }},
        Malformed{
            "ThreeChannels",
            [] {
              // A block align of 6 is right for three 16-bit channels, which leaves the channel
              // count as the only reason to refuse.
              return Riff({Chunk("fmt ", Format(1, 3, 22050, 16, 6)), Chunk("data", kSamples)});
            }},
        Malformed{
            "TwentyFourBits",
            [] {
              return Riff({Chunk("fmt ", Format(1, 1, 22050, 24, 3)), Chunk("data", kSamples)});
            }},
        Malformed{
            "WrongBlockAlign",
            [] {
              // One 16-bit channel takes 2 bytes a frame, but the header says 4.
              return Riff({Chunk("fmt ", Format(1, 1, 22050, 16, 4)), Chunk("data", kSamples)});
            }},
        Malformed{"ZeroRate",
                  [] {
                    return Riff({Chunk("fmt ", Format(1, 1, 0, 16, 2)), Chunk("data", kSamples)});
                  }},
        Malformed{"DataLongerThanFile",
                  [] {
                    Bytes f = Good();
                    // Leaves 98 bytes, 54 of them samples, while the data header still states 64.
                    f.resize(f.size() - 10);
                    return f;
                  }},
        Malformed{"ChunkLengthPastEnd",
                  [] {
                    Bytes f =
                        Riff({Chunk("LIST", Bytes(4, 0)), Chunk("fmt ", Format(1, 1, 22050, 16, 2)),
                              Chunk("data", kSamples)});
                    // Bytes 16 to 19 are the length of the LIST chunk. Adding 0xFFFFFFFF to its
                    // body offset of 20 in 32 bits would wrap to 19, which a simple bounds check
                    // would let through.
                    f[16] = 0xFF;
                    f[17] = 0xFF;
                    f[18] = 0xFF;
                    f[19] = 0xFF;
                    return f;
                  }},
        Malformed{"RiffLengthCutsTheData",
                  [] {
                    Bytes f = Good();
                    // A RIFF length of 40 ends the content at offset 48, 4 bytes into the samples,
                    // although the buffer still holds all 64.
                    f[4] = 40;
                    f[5] = f[6] = f[7] = 0;
                    return f;
                  }},
        Malformed{
            "EmptyData",
            [] {
              return Riff({Chunk("fmt ", Format(1, 1, 22050, 16, 2)), Chunk("data", Bytes{})});
            }}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

}  // namespace
