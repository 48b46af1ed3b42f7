#pragma once
// How the process's allocator is set up, once, before any thread starts. Loading hands texture
// buffers from worker threads to the loading thread; with an allocator arena per thread, every
// worker's arena would keep the pages its freed buffers held, for the whole run.

// Limits the allocator to a few arenas shared by all threads and maps large blocks on their own.
// Call first thing in main.
void ConfigureProcessMemory();

// Hands the allocator's free pages back to the system now and then. A run that goes on for
// hours frees and allocates in shifting sizes; without this the pages freed inside the heap
// would stay resident, and the process would look as if it grew.
class FreeMemoryReturner {
 public:
  // Call often (once a frame) with a millisecond clock; returns the free pages when
  // kEveryMs have passed since the last time (or since the first call).
  void Tick(unsigned long nowMs);

  static constexpr unsigned long kEveryMs = 30000;

 private:
  bool started_ = false;
  unsigned long last_ = 0;
};
