/*
 * Turns RGBA8 rows into the byte layouts of texture formats. WriteTexels hands compressed formats
 * to EncodeDxt and packs the uncompressed ones itself, pixel by pixel, with small helpers for
 * scaling, luminance and 16-bit stores. CanWriteTexels is the gate: callers can ask it early, and
 * WriteTexels asks it again before it writes.
 */
#include "platform/d3dx8/pixel_formats.h"

#include "platform/d3dx8/dxt_encoder.h"

namespace {

// v (0..255) scaled to `bits` bits, rounded.
std::uint32_t Scale(std::uint32_t v, int bits) {
  // The 127 rounds to nearest: for 5 bits, v = 128 gives (128 * 31 + 127) / 255 = 16, and 255
  // gives exactly 31, so the result stays inside its bit field.
  const std::uint32_t top = (1u << bits) - 1;
  return (v * top + 127) / 255;
}

// Stores the low byte first whatever the host's byte order, and needs no alignment of p.
void Store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The weights add up to 1000 and 500 rounds, so white gives 255500 / 1000 = 255 and the cast loses
// nothing.
std::uint8_t Luminance(const std::uint8_t* px) {
  return static_cast<std::uint8_t>((px[0] * 299 + px[1] * 587 + px[2] * 114 + 500) / 1000);
}

}  // namespace

// Keep this list in step with the switch in WriteTexels: a format listed only here passes the gate
// and then fails at the first pixel.
bool CanWriteTexels(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A8L8: return true;
    default: return IsCompressedFormat(format);
  }
}

bool WriteTexels(D3DFORMAT format, const std::uint8_t* rgba, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* dst, std::size_t pitch) {
  if (IsCompressedFormat(format)) return EncodeDxt(format, rgba, width, height, dst, pitch);
  if (!CanWriteTexels(format)) return false;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * width * 4;
    std::uint8_t* out = dst + y * pitch;
    for (std::uint32_t x = 0; x < width; ++x, src += 4) {
      // All four channels are read before any output byte is written. ConvertChain relies on this
      // when it converts four-byte formats with source and destination in the same buffer.
      const std::uint32_t r = src[0], g = src[1], b = src[2], a = src[3];
      switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
          out[0] = static_cast<std::uint8_t>(b);
          out[1] = static_cast<std::uint8_t>(g);
          out[2] = static_cast<std::uint8_t>(r);
          out[3] = format == D3DFMT_A8R8G8B8 ? static_cast<std::uint8_t>(a) : 0xFF;
          out += 4;
          break;
        case D3DFMT_R8G8B8:
          out[0] = static_cast<std::uint8_t>(b);
          out[1] = static_cast<std::uint8_t>(g);
          out[2] = static_cast<std::uint8_t>(r);
          out += 3;
          break;
        case D3DFMT_R5G6B5:
          Store16(out, (Scale(r, 5) << 11) | (Scale(g, 6) << 5) | Scale(b, 5));
          out += 2;
          break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
          // One bit of alpha: 128 and above is opaque, 127 and below is transparent. The X format
          // has the bit set regardless of alpha.
          const std::uint32_t top = format == D3DFMT_X1R5G5B5 || a >= 128 ? 1u : 0u;
          Store16(out, (top << 15) | (Scale(r, 5) << 10) | (Scale(g, 5) << 5) | Scale(b, 5));
          out += 2;
          break;
        }
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: {
          const std::uint32_t top = format == D3DFMT_X4R4G4B4 ? 15u : Scale(a, 4);
          Store16(out, (top << 12) | (Scale(r, 4) << 8) | (Scale(g, 4) << 4) | Scale(b, 4));
          out += 2;
          break;
        }
        case D3DFMT_A8: *out++ = static_cast<std::uint8_t>(a); break;
        case D3DFMT_L8: *out++ = Luminance(src); break;
        case D3DFMT_A8L8:
          out[0] = Luminance(src);
          out[1] = static_cast<std::uint8_t>(a);
          out += 2;
          break;
        default: return false;
      }
    }
  }
  return true;
}
