#include "platform/d3dx8/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// More threads than this rarely pay for textures of the sizes a scene loads.
constexpr unsigned kMaxWorkers = 15;

class WorkerPool {
 public:
  WorkerPool() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = std::min(kMaxWorkers, cores - 1);
    try {
      for (unsigned i = 0; i < wanted; ++i) workers_.emplace_back([this] { Work(); });
    } catch (...) {
      // Fewer threads than wanted: the ones that started share the work.
    }
  }

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // False when the pool is already running a job: the caller then works alone.
  bool Run(std::size_t count, const std::function<void(std::size_t)>& task) {
    bool idle = false;
    if (workers_.empty() || !busy_.compare_exchange_strong(idle, true)) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      count_ = count;
      next_.store(0);
      active_ = static_cast<unsigned>(workers_.size());
      ++generation_;
    }
    wake_.notify_all();
    Drain(task, count);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return active_ == 0; });
    task_ = nullptr;
    busy_.store(false);
    return true;
  }

 private:
  void Drain(const std::function<void(std::size_t)>& task, std::size_t count) {
    for (std::size_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) task(i);
  }

  void Work() {
    unsigned seen = 0;
    for (;;) {
      const std::function<void(std::size_t)>* task;
      std::size_t count;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        task = task_;
        count = count_;
      }
      Drain(*task, count);
      std::lock_guard<std::mutex> lock(mutex_);
      if (--active_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> workers_;
  std::atomic<bool> busy_{false};  // a job is running (a task's own call then works alone)
  std::mutex mutex_;  // guards everything below
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  unsigned active_ = 0;
  unsigned generation_ = 0;
  bool stopping_ = false;
};

thread_local bool t_alone = false;

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  if (count > 1 && !t_alone && Pool().Run(count, task)) return;
  for (std::size_t i = 0; i < count; ++i) task(i);
}

unsigned ParallelForThreads() { return Pool().Threads(); }

void RunParallelForOnThisThread(bool alone) { t_alone = alone; }
