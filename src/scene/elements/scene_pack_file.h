#pragma once
// One file taken out of the scene pack (453) for the time a loader needs it. The buffer is the
// extraction's own malloc'd copy and is freed when the object goes out of scope.

#include <cstdint>
#include <cstdlib>

#include "media/media_pack.h"
#include "platform/os/background_release.h"
#include "scene/scene_texture_prefetch.h"

class ScenePackFile {
 public:
  // From the scene pack, or from `pack` when one is given (a loader that holds it already).
  explicit ScenePackFile(const char* name, MediaPack* pack = nullptr) : name_(name) {
    MediaPack scene{};
    if (pack == nullptr) {
      LoadMediaPack(&scene, kMediaPackScene);
      pack = &scene;
    }
    // A file the scene's texture warm start extracted already is taken over, not decoded again.
    if (TakeSceneTexturePrefetchFile(*pack, name, &data_, &length_)) return;
    if (!PackExtract(&data_, &length_, name, pack, kMediaPackPassword)) {
      data_ = nullptr;
      length_ = 0;
    }
  }
  ~ScenePackFile() { FreeInBackground(data_, length_); }  // a large one is unmapped off this thread
  ScenePackFile(const ScenePackFile&) = delete;
  ScenePackFile& operator=(const ScenePackFile&) = delete;

  bool found() const { return data_ != nullptr; }
  const std::uint8_t* data() const { return data_; }
  std::uint32_t length() const { return length_; }
  const char* name() const { return name_; }
  // Hands the malloc'd bytes to the caller, who frees them; the file is then empty.
  std::uint8_t* Release() {
    std::uint8_t* data = data_;
    data_ = nullptr;
    length_ = 0;
    return data;
  }

 private:
  const char* name_;
  std::uint8_t* data_ = nullptr;
  std::uint32_t length_ = 0;
};
