#include "platform/os/process_memory.h"

#include <malloc.h>

namespace {
// The loading thread, the texture workers and the driver's threads share these.
constexpr int kAllocatorArenas = 2;
// Blocks from this size on (decoded images, pack entries, texture levels while locked) are
// mapped on their own and handed back whole when freed. Left to itself the allocator raises this
// bound each time such a block is freed, and the next ones then land in the heap, whose freed
// pages stay resident: loading's short-lived buffers would set the process's peak.
constexpr int kOwnMappingBytes = 256 * 1024;
}  // namespace

void ConfigureProcessMemory() {
  mallopt(M_ARENA_MAX, kAllocatorArenas);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

void FreeMemoryReturner::Tick(unsigned long nowMs) {
  if (!started_) {
    started_ = true;
    last_ = nowMs;
    return;
  }
  if (nowMs - last_ < kEveryMs) return;  // unsigned: a wrapped clock still measures forward
  last_ = nowMs;
  malloc_trim(0);
}
