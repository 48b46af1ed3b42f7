#include "scene/scene_texture_prefetch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gfx/texture_store.h"
#include "media/media_pack.h"
#include "platform/d3dx8/texture_prefetch.h"
#include "platform/os/process_memory.h"

namespace {

struct QueuedImage {
  std::string name;  // as stored in the pack
  D3DFORMAT format;
};

bool EndsWithNoCase(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return text.size() >= n && strncasecmp(text.c_str() + text.size() - n, tail, n) == 0;
}

bool IsTextureImage(const std::string& name) {
  if (!PackNamesEqual("TEXTURE_", name.substr(0, 8).c_str())) return false;
  for (const char* extension : {".jpg", ".jpeg", ".tga", ".bmp", ".png", ".dds"})
    if (EndsWithNoCase(name, extension)) return true;
  return false;
}

class WarmStart {
 public:
  // The prefetch is made first, so it outlives the queueing thread at exit too.
  WarmStart() { D3DXTexturePrefetchCounts(); }

  // Only joins: the prefetch may be gone at exit, and its own end drops what it holds.
  ~WarmStart() {
    if (queuer_.joinable()) queuer_.join();
  }

  void Start(const TextureStore& store) {
    if (queuer_.joinable()) return;
    MediaPack pack{};
    LoadMediaPack(&pack, kMediaPackScene);
    std::vector<QueuedImage> images;
    for (std::string& name : PackEntryNames(pack)) {
      if (!IsTextureImage(name)) continue;
      // The store picks the format by the file's name, folder or not.
      const D3DFORMAT format = store.FormatFor(name.c_str());
      images.push_back({std::move(name), format});
    }
    if (images.empty()) return;
    packData_ = pack.data;
    try {
      queuer_ = std::thread([this, pack, images = std::move(images)] { QueueAll(pack, images); });
    } catch (const std::system_error&) {
      // No thread: the loaders prepare their own files, as without a warm start.
    }
  }

  void AwaitQueue() {
    if (queuer_.joinable()) queuer_.join();
  }

  void End() {
    AwaitQueue();
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::uint64_t ticket : tickets_) D3DXCancelTexturePrefetch(ticket);
    tickets_.clear();
    files_.clear();
  }

  bool TakeFile(const MediaPack& pack, const char* name, std::uint8_t** data,
                std::uint32_t* length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pack.data == nullptr || pack.data != packData_) return false;
    for (auto file = files_.begin(); file != files_.end(); ++file) {
      if (!PackNamesEqual(name, file->name.c_str())) continue;
      *data = nullptr;
      *length = 0;
      if (file->bytes != nullptr) {
        // The caller's own copy; the preparation keeps the shared one until it is taken.
        auto* copy = static_cast<std::uint8_t*>(std::malloc(file->bytes->size()));
        if (copy == nullptr) return false;  // the caller extracts it itself
        std::memcpy(copy, file->bytes->data(), file->bytes->size());
        *data = copy;
        *length = static_cast<std::uint32_t>(file->bytes->size());
      }
      files_.erase(file);
      return true;
    }
    return false;
  }

 private:
  void QueueAll(MediaPack pack, const std::vector<QueuedImage>& images) {
    for (const QueuedImage& image : images) {
      std::uint8_t* data = nullptr;
      std::uint32_t length = 0;
      // A file that fails is kept as failed too: the loader must see what its own extraction
      // would (the first entry of that name, damaged), not a later entry of the same name.
      SharedFileBytes bytes;
      if (PackExtract(&data, &length, image.name.c_str(), &pack, kMediaPackPassword) == 1) {
        try {
          bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + length);
        } catch (const std::bad_alloc&) {
          // Not kept: the loader extracts it itself.
          std::free(data);
          continue;
        }
      }
      std::free(data);
      // One copy of the file, shared by its preparation and the loader's hand-over.
      const std::uint64_t ticket =
          bytes ? D3DXPrefetchTextureFromSharedFile(bytes, image.format) : 0;
      std::lock_guard<std::mutex> lock(mutex_);
      if (ticket != 0) tickets_.push_back(ticket);
      // Kept for the loader, which then need not extract the file again.
      files_.push_back({image.name, std::move(bytes)});
    }
    // Every image is out of the pack: the pages of it that were read need not stay in memory.
    ReleaseFileBytes();
  }

  struct ExtractedFile {
    std::string name;
    SharedFileBytes bytes;  // null: the extraction failed
  };

  std::thread queuer_;
  std::mutex mutex_;
  const std::uint8_t* packData_ = nullptr;  // the pack the files came from
  std::vector<std::uint64_t> tickets_;
  std::vector<ExtractedFile> files_;
};

WarmStart& TheWarmStart() {
  static WarmStart warmStart;
  return warmStart;
}

}  // namespace

void StartSceneTexturePrefetch(const TextureStore& store) { TheWarmStart().Start(store); }

void AwaitSceneTexturePrefetchQueue() { TheWarmStart().AwaitQueue(); }

void EndSceneTexturePrefetch() { TheWarmStart().End(); }

bool TakeSceneTexturePrefetchFile(const MediaPack& pack, const char* name, std::uint8_t** data,
                                  std::uint32_t* length) {
  return TheWarmStart().TakeFile(pack, name, data, length);
}
