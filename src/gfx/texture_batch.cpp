#include "gfx/texture_batch.h"

#include <cstdlib>

#include "platform/os/background_release.h"

TextureBatch::~TextureBatch() {
  for (File& f : files_) {
    store_.CancelPrefetch(f.ticket);
    std::free(f.data);
  }
}

int TextureBatch::Add(std::uint8_t* data, std::uint32_t length, const char* fileName,
                      const char* directory) {
  std::uint64_t ticket = 0;
  if (data != nullptr) ticket = store_.PrefetchTextureFromMemory(data, length, fileName, directory);
  files_.push_back({data, length, fileName ? fileName : "", directory ? directory : "", ticket});
  return static_cast<int>(files_.size()) - 1;
}

bool TextureBatch::Found(int file) const {
  return file >= 0 && file < static_cast<int>(files_.size()) && files_[file].data != nullptr;
}

void TextureBatch::Load(int file, TextureRecord* record) {
  if (!Found(file)) return;
  File& f = files_[file];
  *record = store_.LoadTextureFromMemory(f.data, f.length, f.fileName.c_str(), f.directory.c_str());
  // Taken by the load (or never to be): nothing left to forget.
  store_.CancelPrefetch(f.ticket);
  f.ticket = 0;
  FreeInBackground(f.data, f.length);  // a large file's pages are unmapped off the loading thread
  f.data = nullptr;
}
