/*
 * Encodes an image as an 8-bit RGB or RGBA PNG in memory, with libpng handing its output piece by
 * piece to a callback that appends it to the result.
 */
#include <png.h>

#include "image_files.h"

namespace {
void AppendData(png_structp png, png_bytep data, png_size_t length) {
  // This is the address of EncodePng's result, registered through png_set_write_fn.
  auto* out = static_cast<FileBytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}
}  // namespace

FileBytes EncodePng(const Image& image, bool withAlpha) {
  FileBytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, where setjmp then returns nonzero; the caller
  // sees the failure as an empty result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendData, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
               static_cast<png_uint_32>(image.Height()), 8,
               withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> pixels = withAlpha ? image.Rgba8() : image.Rgb8();
  // Rows are packed without padding: 3 or 4 bytes a pixel, so row y starts at y * stride.
  std::size_t stride = static_cast<std::size_t>(image.Width()) * (withAlpha ? 4 : 3);
  for (int y = 0; y < image.Height(); ++y) png_write_row(png, &pixels[y * stride]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}
