#pragma once
// How the process's allocator is set up, once, before any thread starts. Loading hands texture
// buffers from worker threads to the loading thread; with an allocator arena per thread, every
// worker's arena would keep the pages its freed buffers held, for the whole run.

#include <cstddef>

// Limits the allocator to a few arenas shared by all threads and maps large blocks on their own.
// Call first thing in main.
void ConfigureProcessMemory();

// Names read-only bytes mapped from a file (the resources inside the executable) whose pages
// may be dropped from the process: a later read faults them in again from the file. Never
// for memory the process wrote or allocated: dropped, that would read back as zeros. The range
// must stay mapped for the rest of the process.
void AddReleasableFileBytes(const void* data, std::size_t size);

// Drops the resident pages of every range named above (those wholly inside one). Cheap enough
// to call whenever a loader is done with a resource. Returns the bytes of the ranges' whole pages.
std::size_t ReleaseFileBytes();

// ReleaseFileBytes, and the allocator's free pages handed back to the system.
std::size_t ReleaseIdleMemory();

// Hands idle memory back to the system (ReleaseIdleMemory) at the first call, which comes
// once loading is over, and now and then after. Loading reads every resource once: without the
// first release its pages and the heap's freed loading buffers would stay resident all run. A
// run that goes on for hours frees and allocates in shifting sizes, and the music streams read
// their resources again: without the later ones the pages freed inside the heap and the
// streams' pages would stay resident, and the process would look as if it grew.
class FreeMemoryReturner {
 public:
  // Call often (once a frame) with a millisecond clock; releases at the first call and then
  // when kEveryMs have passed since the last time.
  void Tick(unsigned long nowMs);

  static constexpr unsigned long kEveryMs = 30000;

 private:
  bool started_ = false;
  unsigned long last_ = 0;
};
