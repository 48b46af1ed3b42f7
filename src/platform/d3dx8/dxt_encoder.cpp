#include "platform/d3dx8/dxt_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/d3dx8/parallel_for.h"

namespace {

struct Rgb {
  int r, g, b;
};

std::uint16_t To565(const Rgb& c) {
  const int r = (c.r * 31 + 127) / 255, g = (c.g * 63 + 127) / 255, b = (c.b * 31 + 127) / 255;
  return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
}

Rgb From565(std::uint16_t v) {
  const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

void Put16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v & 0xFF);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

// A block's colours as three planes, which the loops below run over without gathers.
struct BlockColors {
  int r[16], g[16], b[16];
};

int Distance(const BlockColors& c, int i, const Rgb& p) {
  const int dr = c.r[i] - p.r, dg = c.g[i] - p.g, db = c.b[i] - p.b;
  return dr * dr + dg * dg + db * db;
}

// The colour half of a block. `opaque` pixels take part in the fit; with punchThrough (DXT1
// with transparent pixels) the three-colour mode is used and the rest get index 3.
void EncodeColorBlock(const BlockColors& c, const bool opaque[16], bool allOpaque,
                      bool punchThrough, std::uint8_t* out) {
  // End points: the two pixels furthest apart along the block's bounding-box diagonal.
  Rgb low{255, 255, 255}, high{0, 0, 0};
  bool any = allOpaque;
  if (allOpaque) {
    for (int i = 0; i < 16; ++i) {
      low.r = std::min(low.r, c.r[i]);
      low.g = std::min(low.g, c.g[i]);
      low.b = std::min(low.b, c.b[i]);
      high.r = std::max(high.r, c.r[i]);
      high.g = std::max(high.g, c.g[i]);
      high.b = std::max(high.b, c.b[i]);
    }
  } else {
    for (int i = 0; i < 16; ++i) {
      if (!opaque[i]) continue;
      any = true;
      low = {std::min(low.r, c.r[i]), std::min(low.g, c.g[i]), std::min(low.b, c.b[i])};
      high = {std::max(high.r, c.r[i]), std::max(high.g, c.g[i]), std::max(high.b, c.b[i])};
    }
  }
  if (!any) low = high = Rgb{0, 0, 0};
  const Rgb axis{high.r - low.r, high.g - low.g, high.b - low.b};
  int minProj = 0, maxProj = 0;
  int firstIndex = -1, secondIndex = -1;  // -1: no opaque pixel, the box corners stand in
  for (int i = 0; i < 16; ++i) {
    if (!opaque[i]) continue;
    const int p = c.r[i] * axis.r + c.g[i] * axis.g + c.b[i] * axis.b;
    if (firstIndex < 0 || p < minProj) {
      minProj = p;
      firstIndex = i;
    }
    if (secondIndex < 0 || p > maxProj) {
      maxProj = p;
      secondIndex = i;
    }
  }
  const Rgb first = firstIndex < 0 ? low : Rgb{c.r[firstIndex], c.g[firstIndex], c.b[firstIndex]};
  const Rgb second =
      secondIndex < 0 ? high : Rgb{c.r[secondIndex], c.g[secondIndex], c.b[secondIndex]};
  std::uint16_t c0 = To565(second), c1 = To565(first);
  // Four-colour mode needs c0 > c1, three-colour mode c0 <= c1.
  if (punchThrough ? c0 > c1 : c0 < c1) std::swap(c0, c1);
  Rgb palette[4];
  palette[0] = From565(c0);
  palette[1] = From565(c1);
  int paletteSize;
  if (!punchThrough) {
    palette[2] = {(2 * palette[0].r + palette[1].r) / 3, (2 * palette[0].g + palette[1].g) / 3,
                  (2 * palette[0].b + palette[1].b) / 3};
    palette[3] = {(palette[0].r + 2 * palette[1].r) / 3, (palette[0].g + 2 * palette[1].g) / 3,
                  (palette[0].b + 2 * palette[1].b) / 3};
    paletteSize = c0 == c1 ? 1 : 4;
  } else {
    palette[2] = {(palette[0].r + palette[1].r) / 2, (palette[0].g + palette[1].g) / 2,
                  (palette[0].b + palette[1].b) / 2};
    paletteSize = 3;
  }
  std::uint8_t chosen[16];
  if (allOpaque && paletteSize == 4) {
    // The common case, without branches: the nearest of the four, the lower index on a tie.
    // Palette entry by palette entry over all sixteen pixels, which becomes vector code.
    int best[16] = {}, bestDistance[16];
    for (int k = 0; k < 4; ++k) {
      const Rgb p = palette[k];
      for (int i = 0; i < 16; ++i) {
        const int dr = c.r[i] - p.r, dg = c.g[i] - p.g, db = c.b[i] - p.b;
        const int d = dr * dr + dg * dg + db * db;
        if (k == 0) {
          bestDistance[i] = d;
        } else {
          best[i] = d < bestDistance[i] ? k : best[i];
          bestDistance[i] = std::min(bestDistance[i], d);
        }
      }
    }
    for (int i = 0; i < 16; ++i) chosen[i] = static_cast<std::uint8_t>(best[i]);
  } else {
    for (int i = 0; i < 16; ++i) {
      int best = 0;
      if (!opaque[i]) {
        best = 3;
      } else {
        int bestDistance = Distance(c, i, palette[0]);
        for (int k = 1; k < paletteSize; ++k) {
          const int d = Distance(c, i, palette[k]);
          if (d < bestDistance) {
            bestDistance = d;
            best = k;
          }
        }
      }
      chosen[i] = static_cast<std::uint8_t>(best);
    }
  }
  std::uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) indices |= static_cast<std::uint32_t>(chosen[i]) << (2 * i);
  Put16(out, c0);
  Put16(out + 2, c1);
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<std::uint8_t>(indices >> (8 * k));
}

void EncodeExplicitAlpha(const std::uint8_t pixels[16][4], std::uint8_t* out) {
  std::memset(out, 0, 8);
  for (int i = 0; i < 16; ++i) {
    const int a = (pixels[i][3] * 15 + 127) / 255;
    out[i / 2] |= static_cast<std::uint8_t>(a << (4 * (i & 1)));
  }
}

void EncodeInterpolatedAlpha(const std::uint8_t pixels[16][4], std::uint8_t* out) {
  std::uint8_t alpha[16];
  int a0 = 0, a1 = 255;
  for (int i = 0; i < 16; ++i) {
    alpha[i] = pixels[i][3];
    a0 = std::max(a0, static_cast<int>(alpha[i]));
    a1 = std::min(a1, static_cast<int>(alpha[i]));
  }
  // a0 > a1 selects the eight-value ramp; equal ends make every index 0.
  std::uint8_t ramp[8] = {static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
  for (int k = 2; k < 8; ++k)
    ramp[k] = static_cast<std::uint8_t>(((8 - k) * a0 + (k - 1) * a1) / 7);
  // Each pixel takes the nearest step, the lower index on a tie. The loops run step by step
  // over all sixteen pixels at once, which the compiler turns into vector code.
  std::uint8_t bestIndex[16] = {}, bestDistance[16];
  for (int i = 0; i < 16; ++i)
    bestDistance[i] =
        static_cast<std::uint8_t>(std::max(alpha[i], ramp[0]) - std::min(alpha[i], ramp[0]));
  for (int k = 1; k < 8; ++k) {
    const std::uint8_t step = ramp[k];
    for (int i = 0; i < 16; ++i) {
      const auto d = static_cast<std::uint8_t>(std::max(alpha[i], step) - std::min(alpha[i], step));
      const bool nearer = d < bestDistance[i];
      bestIndex[i] = nearer ? static_cast<std::uint8_t>(k) : bestIndex[i];
      bestDistance[i] = nearer ? d : bestDistance[i];
    }
  }
  std::uint64_t bits = 0;
  if (a0 != a1) {
    for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint64_t>(bestIndex[i]) << (3 * i);
  }
  out[0] = static_cast<std::uint8_t>(a0);
  out[1] = static_cast<std::uint8_t>(a1);
  for (int k = 0; k < 6; ++k) out[2 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

}  // namespace

void EncodeDxtBlock(D3DFORMAT format, const std::uint8_t pixels[16][4], std::uint8_t* out) {
  const bool premultiplied = format == D3DFMT_DXT2 || format == D3DFMT_DXT4;
  BlockColors colors;
  bool opaque[16];
  bool anyTransparent = false;
  for (int i = 0; i < 16; ++i) {
    int r = pixels[i][0], g = pixels[i][1], b = pixels[i][2];
    const int a = pixels[i][3];
    if (premultiplied) {
      r = (r * a + 127) / 255;
      g = (g * a + 127) / 255;
      b = (b * a + 127) / 255;
    }
    colors.r[i] = r;
    colors.g[i] = g;
    colors.b[i] = b;
    opaque[i] = format != D3DFMT_DXT1 || a >= 128;
    anyTransparent = anyTransparent || !opaque[i];
  }
  switch (format) {
    case D3DFMT_DXT1: EncodeColorBlock(colors, opaque, !anyTransparent, anyTransparent, out); break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
      EncodeExplicitAlpha(pixels, out);
      EncodeColorBlock(colors, opaque, true, false, out + 8);
      break;
    default:  // DXT4, DXT5
      EncodeInterpolatedAlpha(pixels, out);
      EncodeColorBlock(colors, opaque, true, false, out + 8);
      break;
  }
}

namespace {

// Encodes block rows [firstRow, endRow) of the image.
void EncodeBlockRows(D3DFORMAT format, const std::uint8_t* rgba, std::uint32_t width,
                     std::uint32_t height, std::uint8_t* dst, std::size_t pitch,
                     std::uint32_t firstRow, std::uint32_t endRow) {
  const std::size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  const std::uint32_t blockColumns = (width + 3) / 4;
  for (std::uint32_t by = firstRow; by < endRow; ++by) {
    std::uint8_t* row = dst + by * pitch;
    for (std::uint32_t bx = 0; bx < blockColumns; ++bx) {
      std::uint8_t block[16][4];
      if (bx * 4 + 4 <= width && by * 4 + 4 <= height) {
        // Inside the image: four rows of four pixels.
        for (std::uint32_t row = 0; row < 4; ++row)
          std::memcpy(block[row * 4],
                      rgba + ((static_cast<std::size_t>(by) * 4 + row) * width + bx * 4) * 4, 16);
      } else {
        for (std::uint32_t i = 0; i < 16; ++i) {
          const std::uint32_t x = std::min(bx * 4 + i % 4, width - 1);
          const std::uint32_t y = std::min(by * 4 + i / 4, height - 1);
          std::memcpy(block[i], rgba + (static_cast<std::size_t>(y) * width + x) * 4, 4);
        }
      }
      EncodeDxtBlock(format, block, row + bx * blockBytes);
    }
  }
}

// Bands smaller than this cost more to hand out than they save.
constexpr std::uint64_t kBlocksPerBand = 256;

}  // namespace

bool EncodeDxt(D3DFORMAT format, const std::uint8_t* rgba, std::uint32_t width,
               std::uint32_t height, std::uint8_t* dst, std::size_t pitch) {
  if (!IsCompressedFormat(format) || width == 0 || height == 0) return false;
  const std::uint32_t blockRows = (height + 3) / 4;
  const std::uint64_t blocks = static_cast<std::uint64_t>(blockRows) * ((width + 3) / 4);
  // Large images are split into bands of block rows encoded side by side: every block depends
  // only on its own pixels, so the bytes are the same as encoding them one after another.
  const std::uint32_t bands = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(blockRows, std::max<std::uint64_t>(1, blocks / kBlocksPerBand)));
  ParallelFor(bands, [&](std::size_t band) {
    const auto first =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(blockRows) * band / bands);
    const auto end =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(blockRows) * (band + 1) / bands);
    EncodeBlockRows(format, rgba, width, height, dst, pitch, first, end);
  });
  return true;
}
