#include "platform/os/process_memory.h"

#include <malloc.h>

namespace {
// The loading thread, the texture workers and the driver's threads share these.
constexpr int kAllocatorArenas = 2;
}  // namespace

void ConfigureProcessMemory() { mallopt(M_ARENA_MAX, kAllocatorArenas); }
