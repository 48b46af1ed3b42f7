#pragma once

#include <cstddef>

#include "platform/os/win_types.h"

// Zeroed bytes from calloc: a large block comes from the kernel already zero, so a texture
// level costs no clearing pass before its texels are written; a level read before it is
// written still reads zeros. Every live block counts in GlBackendCounters().cpuCopyBytes.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(std::size_t size);
  ZeroedBytes(ZeroedBytes&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;
  ~ZeroedBytes();
  // Frees the bytes; the object is empty afterwards.
  void Release();
  // The same, but a large block is unmapped on the release thread (see background_release).
  void ReleaseOffThread();
  BYTE* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  BYTE* data_ = nullptr;
  std::size_t size_ = 0;
};
