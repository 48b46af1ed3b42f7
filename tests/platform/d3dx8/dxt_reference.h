#pragma once
// A plain DXT block decoder written from the published block layouts, used to read back what
// the encoder wrote.

#include <cstdint>

namespace dxt_reference {

struct Rgba {
  int r, g, b, a;
};

inline Rgba From565(unsigned v) {
  const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// The colour half: 8 bytes. fourColour forces the four-colour reading (DXT2-5).
inline void DecodeColor(const std::uint8_t* block, bool fourColour, Rgba out[16]) {
  const unsigned c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
  Rgba p[4] = {From565(c0), From565(c1)};
  if (fourColour || c0 > c1) {
    p[2] = {(2 * p[0].r + p[1].r) / 3, (2 * p[0].g + p[1].g) / 3, (2 * p[0].b + p[1].b) / 3, 255};
    p[3] = {(p[0].r + 2 * p[1].r) / 3, (p[0].g + 2 * p[1].g) / 3, (p[0].b + 2 * p[1].b) / 3, 255};
  } else {
    p[2] = {(p[0].r + p[1].r) / 2, (p[0].g + p[1].g) / 2, (p[0].b + p[1].b) / 2, 255};
    p[3] = {0, 0, 0, 0};
  }
  const std::uint32_t bits =
      block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<std::uint32_t>(block[7]) << 24);
  for (int i = 0; i < 16; ++i) out[i] = p[(bits >> (2 * i)) & 3];
}

// A whole block of DXT1 (8 bytes), DXT3 or DXT5 (16 bytes); `format` is 1, 3 or 5.
inline void DecodeBlock(int format, const std::uint8_t* block, Rgba out[16]) {
  if (format == 1) {
    DecodeColor(block, false, out);
    return;
  }
  DecodeColor(block + 8, true, out);
  if (format == 3) {
    for (int i = 0; i < 16; ++i) {
      const int a4 = (block[i / 2] >> (4 * (i & 1))) & 15;
      out[i].a = a4 * 17;
    }
    return;
  }
  const int a0 = block[0], a1 = block[1];
  int ramp[8] = {a0, a1};
  if (a0 > a1) {
    for (int k = 2; k < 8; ++k) ramp[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
  } else {
    for (int k = 2; k < 6; ++k) ramp[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
    ramp[6] = 0;
    ramp[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int k = 0; k < 6; ++k) bits |= static_cast<std::uint64_t>(block[2 + k]) << (8 * k);
  for (int i = 0; i < 16; ++i) out[i].a = ramp[(bits >> (3 * i)) & 7];
}

}  // namespace dxt_reference
