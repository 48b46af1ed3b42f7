#pragma once
// A small pool of worker threads for the texture loader's pixel work (mip levels, block
// compression). Loading runs one texture at a time on one thread; the pool lets that thread
// spread each texture's rows over the machine's cores without starting threads per call.

#include <cstddef>
#include <functional>

// Calls task(i) once for every i in [0, count), on the calling thread and the pool's workers,
// and returns when every call has returned. Tasks must not depend on their order and must not
// throw. Calls from several threads, and from inside tasks, share the workers; when no worker
// thread can be started the calling thread runs every task itself.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& task);

// The number of threads ParallelFor spreads work over, the calling thread included (at least 1).
unsigned ParallelForThreads();

// Marks the calling thread's later ParallelFor calls as background work: the pool's workers
// serve every other caller's tasks first. For threads that prepare things ahead of need.
void MarkParallelForCallerAsBackground();
