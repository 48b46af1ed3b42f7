#include "platform/os/process_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace {
// The loading thread, the texture workers and the driver's threads share these. With two, the
// main thread queued for an arena while the driver's compiles and the workers allocated; eight
// cost about a megabyte of peak and take that wait off the start-up.
constexpr int kAllocatorArenas = 8;
// Blocks from this size on (decoded images, pack entries, texture levels while locked) are
// mapped on their own and handed back whole when freed. Left to itself the allocator raises this
// bound each time such a block is freed, and the next ones then land in the heap, whose freed
// pages stay resident: loading's short-lived buffers would set the process's peak.
constexpr int kOwnMappingBytes = 256 * 1024;

struct FileBytes {
  std::uintptr_t begin, end;  // whole pages only
};

std::mutex g_rangesMutex;
std::vector<FileBytes>& Ranges() {
  static std::vector<FileBytes> ranges;
  return ranges;
}
}  // namespace

void ConfigureProcessMemory() {
  mallopt(M_ARENA_MAX, kAllocatorArenas);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

void AddReleasableFileBytes(const void* data, std::size_t size) {
  const long page = sysconf(_SC_PAGESIZE);
  if (data == nullptr || page <= 0) return;
  const auto pageMask = static_cast<std::uintptr_t>(page) - 1;
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  // Inward to whole pages: the pages a range shares with its neighbours are left alone.
  const std::uintptr_t begin = (first + pageMask) & ~pageMask;
  const std::uintptr_t end = (first + size) & ~pageMask;
  if (end <= begin) return;
  std::lock_guard<std::mutex> lock(g_rangesMutex);
  Ranges().push_back({begin, end});
}

std::size_t ReleaseFileBytes() {
  std::size_t bytes = 0;
  std::lock_guard<std::mutex> lock(g_rangesMutex);
  for (const FileBytes& r : Ranges()) {
    if (madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) == 0)
      bytes += r.end - r.begin;
  }
  return bytes;
}

std::size_t ReleaseIdleMemory() {
  const std::size_t bytes = ReleaseFileBytes();
  malloc_trim(0);
  return bytes;
}

void FreeMemoryReturner::Tick(unsigned long nowMs) {
  if (started_ && nowMs - last_ < kEveryMs)
    return;  // unsigned: a wrapped clock still measures forward
  started_ = true;
  last_ = nowMs;
  ReleaseIdleMemory();
}
