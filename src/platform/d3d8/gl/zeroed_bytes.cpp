/*
 * Owns one calloc block and keeps the backend's byte counter in step with it: the constructor adds
 * the size, either release subtracts it, and a move hands over the block without counting it
 * again.
 */
#include "platform/d3d8/gl/zeroed_bytes.h"

#include <cstdlib>
#include <new>

#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/background_release.h"

ZeroedBytes::ZeroedBytes(std::size_t size) : size_(size) {
  if (size == 0) return;
  data_ = static_cast<BYTE*>(std::calloc(size, 1));
  if (data_ == nullptr) throw std::bad_alloc();  // as the vector it replaces would
  GlBackendCounters().cpuCopyBytes += size_;
}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
  if (this != &other) {
    // Frees the old block before its pointer is overwritten, which would leak it.
    Release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void ZeroedBytes::Release() {
  if (data_ != nullptr) GlBackendCounters().cpuCopyBytes -= size_;
  std::free(data_);
  // Cleared so that a second release, or the destructor, does not subtract or free again.
  data_ = nullptr;
  size_ = 0;
}

void ZeroedBytes::ReleaseOffThread() {
  if (data_ != nullptr) GlBackendCounters().cpuCopyBytes -= size_;
  FreeInBackground(data_, size_);  // a small block is freed here
  data_ = nullptr;
  size_ = 0;
}

ZeroedBytes::~ZeroedBytes() { Release(); }
