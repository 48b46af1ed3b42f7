#pragma once
// A run of texture files loaded one after another into one texture store, faster: each file is
// handed to the store's prefetch as it is added, so while the first is being created the ones
// after it are prepared on worker threads. What is loaded, into which slots and in what order,
// is what loading them one by one gives.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/texture_store.h"

class TextureBatch {
 public:
  explicit TextureBatch(TextureStore& store) : store_(store) {}
  ~TextureBatch();  // frees the files; preparations never loaded are forgotten
  TextureBatch(const TextureBatch&) = delete;
  TextureBatch& operator=(const TextureBatch&) = delete;

  // Takes a malloc'd file (the batch frees it; null: the file is missing) and starts preparing
  // it. Returns its number in the batch.
  int Add(std::uint8_t* data, std::uint32_t length, const char* fileName, const char* directory);

  bool Found(int file) const;
  // The store's LoadTextureFromMemory of the file (names as given to Add), which then frees it; a
  // missing file leaves `record` as it was.
  void Load(int file, TextureRecord* record);

 private:
  struct File {
    std::uint8_t* data;
    std::uint32_t length;
    std::string fileName;
    std::string directory;
    std::uint64_t ticket;
  };
  TextureStore& store_;
  std::vector<File> files_;
};
