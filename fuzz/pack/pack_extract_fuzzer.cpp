// Feeds any bytes to PackExtract as a pack. Names come from the entry headers the input
// itself carries (so mutated real packs get decoded), plus a name that is never there.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/media_pack.h"

namespace {

// Up to four entry names, read with a walk of our own that trusts nothing in the input.
std::vector<std::string> EntryNames(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  std::size_t at = 7 + 13;
  for (int blocks = 0; blocks < 64 && names.size() < 4 && at + 32 <= size; ++blocks) {
    std::uint32_t flags = data[at + 3] | data[at + 4] << 8;
    std::uint32_t headSize = data[at + 5] | data[at + 6] << 8;
    std::uint32_t packSize = data[at + 7] | data[at + 8] << 8 | data[at + 9] << 16 |
                             static_cast<std::uint32_t>(data[at + 10]) << 24;
    std::uint32_t nameSize = data[at + 26] | data[at + 27] << 8;
    if (data[at + 2] == 0x74 && nameSize > 0 && at + 32 + nameSize <= size && nameSize < 260)
      names.emplace_back(reinterpret_cast<const char*>(data + at + 32), nameSize);
    if (headSize < 7) break;
    at += headSize + ((flags & 0x8000) ? packSize : 0);
  }
  return names;
}

void Extract(MediaPack* pack, const char* name, const char* password) {
  std::uint8_t* out = nullptr;
  std::uint32_t length = 0;
  int result = PackExtract(&out, &length, name, pack, password);
  if (result == 1) {
    // Touch every delivered byte so a short buffer shows up under the sanitizer.
    volatile std::uint8_t sink = 0;
    for (std::uint32_t i = 0; i < length; ++i) sink = sink ^ out[i];
    std::free(out);
  } else if (out != nullptr || length != 0) {
    std::abort();  // a failure must hand back null and 0
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  // The blob is copied to a buffer of exactly its size, so any read past it is caught.
  std::vector<std::uint8_t> blob(data, data + size);
  MediaPack pack{blob.empty() ? nullptr : blob.data(), static_cast<std::uint32_t>(size), 0};
  for (const std::string& name : EntryNames(blob.data(), size)) {
    std::string c = name.c_str();  // up to any zero byte, as the reader compares
    Extract(&pack, c.c_str(), kMediaPackPassword);
  }
  Extract(&pack, "Data/Not.There", nullptr);
  // The header walk reads only what the blob holds, and every entry it lists took a header.
  if (PackEntryNames(pack).size() > size / 32) std::abort();
  return 0;
}
