#include "platform/os/process_memory.h"

#include <malloc.h>

namespace {
// The loading thread, the texture workers and the driver's threads share these.
constexpr int kAllocatorArenas = 2;
}  // namespace

void ConfigureProcessMemory() { mallopt(M_ARENA_MAX, kAllocatorArenas); }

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
