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

// One ParallelFor call's tasks. Lives on its caller's stack until every task has returned and
// no worker holds it any more.
struct Job {
  const std::function<void(std::size_t)>* task;
  std::size_t count;
  std::atomic<std::size_t> next{0};      // first index not handed out
  std::atomic<std::size_t> finished{0};  // tasks returned
  unsigned helpers = 0;                  // workers inside Drain (under the pool's mutex)
  bool background = false;               // queued by a background thread: served last
};

thread_local bool t_backgroundCaller = false;

// Runs tasks of the job until none is left to hand out; returns how many it ran.
std::size_t Drain(Job& job) {
  std::size_t ran = 0;
  for (std::size_t i = job.next.fetch_add(1); i < job.count; i = job.next.fetch_add(1)) {
    (*job.task)(i);
    ++ran;
  }
  return ran;
}

// Workers serve every open job, oldest first, so several threads (and tasks that call
// ParallelFor themselves) can spread work over the pool at the same time; a job of a thread
// that waits for nobody's work but its own (the loading thread) goes before background jobs.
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

  void Run(std::size_t count, const std::function<void(std::size_t)>& task) {
    Job job;
    job.task = &task;
    job.count = count;
    job.background = t_backgroundCaller;
    std::size_t idle = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_.push_back(&job);
      idle = idle_;
    }
    // Only as many sleepers as there are tasks beside the caller's own: each wake-up costs the
    // caller a system call (and an idle processor an interrupt), and a worker woken for nothing
    // only goes back to sleep. Busy workers look at the open jobs before they sleep again.
    for (std::size_t woken = 0; woken < std::min(idle, count - 1); ++woken) wake_.notify_one();
    job.finished.fetch_add(Drain(job));
    std::unique_lock<std::mutex> lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), &job), open_.end());
    done_.wait(lock, [&] { return job.helpers == 0 && job.finished.load() == job.count; });
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Job* job = nullptr;
      ++idle_;
      wake_.wait(lock, [&] {
        if (stopping_) return true;
        job = nullptr;
        for (Job* open : open_) {
          if (open->next.load() >= open->count) continue;
          if (!open->background) {
            job = open;
            return true;
          }
          if (job == nullptr) job = open;
        }
        return job != nullptr;
      });
      --idle_;
      if (stopping_) return;
      ++job->helpers;
      lock.unlock();
      const std::size_t ran = Drain(*job);
      lock.lock();
      job->finished.fetch_add(ran);
      --job->helpers;
      // Only a finished job's caller has anything to wake up for.
      if (job->helpers == 0 && job->finished.load() == job->count) done_.notify_all();
    }
  }

  std::vector<std::thread> workers_;
  std::mutex mutex_;  // guards open_, idle_, every job's helpers and stopping_
  std::condition_variable wake_, done_;
  std::vector<Job*> open_;  // jobs that may still have tasks to hand out, oldest first
  std::size_t idle_ = 0;    // workers in (or about to enter) their wait
  bool stopping_ = false;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  if (count == 1 || Pool().Threads() == 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  Pool().Run(count, task);
}

unsigned ParallelForThreads() { return Pool().Threads(); }

void MarkParallelForCallerAsBackground() { t_backgroundCaller = true; }
