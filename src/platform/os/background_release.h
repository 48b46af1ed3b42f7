#pragma once
// Large blocks handed back on a thread of their own. A block of a quarter megabyte or more is a
// mapping of its own (see process_memory), and giving one back unmaps it: the kernel clears its
// page tables, frees its pages and interrupts every processor the process runs on, all in the
// call of whoever frees it. While loading that is the thread every frame waits for; here it is
// another one, a few milliseconds later.

#include <cstddef>
#include <memory>
#include <utility>

// Blocks smaller than this are freed where they are released: the heap takes them back cheaply.
constexpr std::size_t kBackgroundReleaseBytes = 256 * 1024;

// Queues the holder for the release thread, which drops it; without that thread (none could be
// made) it is dropped here. Thread-safe.
void ReleaseInBackground(std::shared_ptr<void> holder);

// Frees `object` (anything movable that owns memory: a vector, a unique_ptr...) on the release
// thread when it owns at least kBackgroundReleaseBytes, else right here.
// Either way the object is moved from.
template <typename T>
void ReleaseInBackground(T&& object, std::size_t bytes) {
  if (bytes < kBackgroundReleaseBytes) {
    std::decay_t<T> dropped(std::forward<T>(object));
    return;
  }
  ReleaseInBackground(
      std::shared_ptr<void>(std::make_shared<std::decay_t<T>>(std::forward<T>(object))));
}

// Frees a malloc'd block on the release thread when it is at least kBackgroundReleaseBytes long,
// else right here. Null is ignored.
void FreeInBackground(void* block, std::size_t bytes);

// Waits until everything queued so far has been dropped (for tests, and for a caller measuring
// what the process holds).
void FinishBackgroundReleases();
