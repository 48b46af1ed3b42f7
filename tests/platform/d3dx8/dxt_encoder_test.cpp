// DXT block compression read back with an independent decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dxt_reference.h"
#include "platform/d3dx8/dxt_encoder.h"

namespace {

using dxt_reference::Rgba;

// Encodes 4 x 4 blocks and checks the pixels that a separate decoder reads back, so encoder and
// decoder share no code that could hide a common mistake. Most cases go through RoundTrip, which
// needs the decoder's own format number: DXT2 is read as 3 and DXT4 as 5, because premultiplying
// changes the colours and not the block layout. Exact comparisons are kept for values the formats
// can hold; the others allow for quantising. The last case encodes a whole image instead, to reach
// the blocks that hang over its edge.
int FormatNumber(D3DFORMAT f) {
  return f == D3DFMT_DXT1 ? 1 : (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) ? 3 : 5;
}

// Encodes one block and decodes it again.
void RoundTrip(D3DFORMAT format, const std::uint8_t pixels[16][4], Rgba out[16]) {
  // Sized for the largest block; DXT1 fills only the first 8 bytes.
  std::uint8_t block[16] = {};
  EncodeDxtBlock(format, pixels, block);
  dxt_reference::DecodeBlock(FormatNumber(format), block, out);
}

}  // namespace

TEST(DxtEncoder, TwoColourBlocksComeBackExactlyInEveryFormat) {
  // Colours that 5-6-5 holds exactly, alpha of 0 and 255 only.
  std::uint8_t pixels[16][4];
  for (int i = 0; i < 16; ++i) {
    // True for pixels 0, 3, 6, 9, 12 and 15, so both colours occur in every row and column.
    const bool first = (i * 7) % 3 == 0;
    const std::uint8_t px[4] = {static_cast<std::uint8_t>(first ? 255 : 0),
                                static_cast<std::uint8_t>(first ? 0 : 255),
                                static_cast<std::uint8_t>(first ? 255 : 0), 255};
    std::copy(px, px + 4, pixels[i]);
  }
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    Rgba out[16];
    RoundTrip(f, pixels, out);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(out[i].r, pixels[i][0]) << f << " pixel " << i;
      EXPECT_EQ(out[i].g, pixels[i][1]) << f << " pixel " << i;
      EXPECT_EQ(out[i].b, pixels[i][2]) << f << " pixel " << i;
      EXPECT_EQ(out[i].a, 255) << f << " pixel " << i;
    }
  }
}

TEST(DxtEncoder, GradientsStayClose) {
  std::uint8_t pixels[16][4];
  for (int i = 0; i < 16; ++i) {
    // Red climbs from 20 to 200 while green falls from 200 to 50, so the colours lie on one line,
    // as a block's palette does.
    pixels[i][0] = static_cast<std::uint8_t>(20 + i * 12);
    pixels[i][1] = static_cast<std::uint8_t>(200 - i * 10);
    pixels[i][2] = 90;
    pixels[i][3] = static_cast<std::uint8_t>(i * 17);
  }
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    // DXT1 holds one bit of alpha; its colours are checked on an opaque copy.
    std::uint8_t input[16][4];
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 4; ++c) input[i][c] = c == 3 && f == D3DFMT_DXT1 ? 255 : pixels[i][c];
    Rgba out[16];
    RoundTrip(f, input, out);
    for (int i = 0; i < 16; ++i) {
      // Four palette steps across red's 180 are 60 apart, an error of up to 30; the rest is room
      // for 5-6-5 rounding.
      EXPECT_NEAR(out[i].r, pixels[i][0], 40) << f << " pixel " << i;
      EXPECT_NEAR(out[i].g, pixels[i][1], 40) << f << " pixel " << i;
      EXPECT_NEAR(out[i].b, pixels[i][2], 8) << f << " pixel " << i;
      if (f == D3DFMT_DXT3) {
        EXPECT_NEAR(out[i].a, pixels[i][3], 9) << "pixel " << i;
      } else if (f == D3DFMT_DXT5) {
        // Eight ramp values over 0 to 255 lie about 36 apart, so the nearest is at most about 18
        // away.
        EXPECT_NEAR(out[i].a, pixels[i][3], 19) << "pixel " << i;
      }
    }
  }
}

TEST(DxtEncoder, Dxt1PunchesThroughTransparentPixels) {
  std::uint8_t pixels[16][4];
  for (int i = 0; i < 16; ++i) {
    const bool clear = i % 4 == 1;
    pixels[i][0] = 0;
    pixels[i][1] = 0;
    pixels[i][2] = 255;
    pixels[i][3] = clear ? 10 : 250;
  }
  Rgba out[16];
  RoundTrip(D3DFMT_DXT1, pixels, out);
  for (int i = 0; i < 16; ++i) {
    // Clear pixels decode as black, so only their alpha can be compared.
    if (i % 4 == 1) {
      EXPECT_EQ(out[i].a, 0) << i;
    } else {
      EXPECT_EQ(out[i].a, 255) << i;
      EXPECT_EQ(out[i].b, 255) << i;
    }
  }
}

TEST(DxtEncoder, Dxt5AlphaRampHitsItsEnds) {
  std::uint8_t pixels[16][4] = {};
  for (int i = 0; i < 16; ++i) pixels[i][3] = i < 8 ? 30 : 240;
  pixels[5][3] = 120;  // (3 * 240 + 4 * 30) / 7: exactly one of the ramp's inner values
  Rgba out[16];
  // The 120 survives only in the eight-value ramp, with 240 stored before 30; the six-value ramp
  // between them gives 72, 114, 156 and 198.
  RoundTrip(D3DFMT_DXT5, pixels, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i].a, pixels[i][3]) << i;
}

TEST(DxtEncoder, PremultipliedFormatsScaleColourByAlpha) {
  std::uint8_t pixels[16][4];
  for (auto& px : pixels) {
    px[0] = 255;
    px[1] = 255;
    px[2] = 255;
    px[3] = 136;  // 136/255 of white: 136
  }
  for (D3DFORMAT f : {D3DFMT_DXT2, D3DFMT_DXT4}) {
    Rgba out[16];
    RoundTrip(f, pixels, out);
    // The nearest 5-bit levels to 136 expand to 132 and 140, both 4 away.
    EXPECT_NEAR(out[0].r, 136, 4) << f;
    EXPECT_NEAR(out[0].a, 136, 9) << f;
  }
}

TEST(DxtEncoder, PartialBlocksRepeatTheEdge) {
  // 5 x 3: two blocks across, one down; the second block holds one real column.
  std::vector<std::uint8_t> rgba(5 * 3 * 4, 0);
  for (int y = 0; y < 3; ++y) {
    std::uint8_t* p = &rgba[(y * 5 + 4) * 4];
    p[0] = 255;
    p[3] = 255;  // the last column red, the rest transparent black
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) rgba[(y * 5 + x) * 4 + 3] = 255;
  std::vector<std::uint8_t> out(2 * 8, 0xCD);
  ASSERT_TRUE(EncodeDxt(D3DFMT_DXT1, rgba.data(), 5, 3, out.data(), 16));
  Rgba second[16];
  dxt_reference::DecodeBlock(1, out.data() + 8, second);
  // Only pixels 0, 4 and 8 exist in the image; the others show that both column and row were
  // repeated.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(second[i].r, 255) << i;
  EXPECT_FALSE(EncodeDxt(D3DFMT_A8R8G8B8, rgba.data(), 5, 3, out.data(), 16));
}
