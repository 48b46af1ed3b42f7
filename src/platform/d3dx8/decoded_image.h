#pragma once
// The image readers' common result and their plain interface: file bytes in, RGBA8 rows out,
// top row first. Every reader checks each count against the bytes it was given, so a short
// or corrupt file fails cleanly and nothing is read outside the buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool hasAlpha = false;           // the file carries an alpha channel
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes: R, G, B, A; top row first
};

enum class ImageFileType { kUnknown, kJpeg, kPng, kTga, kBmp };

// Images wider or taller than this, or with more pixels than kMaxImagePixels, are refused
// before anything is allocated for them.
constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

constexpr bool ImageSizeAcceptable(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

// Each returns true and fills out, or returns false and leaves out empty.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeTga(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out);

// JPEG, PNG and BMP by their signatures; TGA, which has none, by a plausible header.
ImageFileType DetectImageFileType(const std::uint8_t* data, std::size_t size);

// Detects the type and runs its reader.
bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& out);
