/*
 * Reads a PNG through libpng's simplified API: the header gives the size, then the pixels are
 * decoded.
 */
#include "support/png_file.h"

#include <png.h>

bool ReadPngFile(const std::string& path, std::uint32_t format, int* width, int* height,
                 std::vector<std::uint8_t>* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = format;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  pixels->resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
  png_image_free(&image);
  // A failed decode leaves no pixels, though width and height are already set.
  if (!ok) pixels->clear();
  return ok;
}
