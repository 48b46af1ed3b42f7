// One image reader over arbitrary bytes. The reader is chosen at build time by IMAGE_READER
// (DecodeJpeg, DecodePng, DecodeTga, DecodeBmp, or DecodeImage for all four by signature). A
// successful decode must describe exactly the pixels it returned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/d3dx8/decoded_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodedImage image;
  if (IMAGE_READER(data, size, image)) {
    if (!ImageSizeAcceptable(image.width, image.height) ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
      std::abort();
    // Touch every pixel so a stale buffer shows up under the sanitizers.
    unsigned sum = 0;
    for (std::uint8_t b : image.rgba) sum += b;
    volatile unsigned sink = sum;
    (void)sink;
  } else if (!image.rgba.empty() || image.width != 0) {
    std::abort();  // a refused file leaves nothing behind
  }
  return 0;
}
