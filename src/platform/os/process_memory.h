#pragma once
// How the process's allocator is set up, once, before any thread starts. Loading hands texture
// buffers from worker threads to the loading thread; with an allocator arena per thread, every
// worker's arena would keep the pages its freed buffers held, for the whole run.

// Limits the allocator to a few arenas shared by all threads. Call first thing in main.
void ConfigureProcessMemory();
