/*
 * Drops shared pointers on one worker thread. Release queues a holder, Work takes holders off in
 * order and lets go of them, and Finish waits for the count of dropped ones to catch up. One mutex
 * guards the queue, the counters and the start of the thread, which is made on the first release.
 */
#include "platform/os/background_release.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

class Releaser {
 public:
  void Release(std::shared_ptr<void> holder) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!Started()) {
      // The holder's destructor may release something else through here, and the mutex is not
      // recursive.
      lock.unlock();
      holder.reset();
      return;
    }
    queue_.push_back(std::move(holder));
    ++queued_;
    lock.unlock();
    wake_.notify_one();
  }

  void Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Fixed on entry, so holders queued later do not lengthen the wait.
    const std::size_t target = queued_;
    done_.wait(lock, [&] { return dropped_ >= target || !thread_.joinable(); });
  }

 private:
  // Under the lock.
  bool Started() {
    if (thread_.joinable()) return true;
    if (failed_) return false;
    try {
      thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // Remembered, so thread creation is not tried again and later holders are dropped by their
      // callers.
      failed_ = true;
    }
    return thread_.joinable();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      while (!queue_.empty()) {
        std::shared_ptr<void> holder = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked so that others can queue meanwhile; counted only after the drop, so Finish
        // cannot return early.
        lock.unlock();
        holder.reset();
        lock.lock();
        ++dropped_;
      }
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::shared_ptr<void>> queue_;
  // Running totals: with 5 queued and 3 dropped, Finish waits for two more.
  std::size_t queued_ = 0, dropped_ = 0;
  std::thread thread_;
  bool failed_ = false;
};

// Never destroyed: objects freed from other objects' destructors at exit still find it, and its
// thread, waiting for work, ends with the process.
Releaser& TheReleaser() {
  static Releaser* releaser = new Releaser;
  return *releaser;
}

}  // namespace

void ReleaseInBackground(std::shared_ptr<void> holder) {
  if (holder) TheReleaser().Release(std::move(holder));
}

void FreeInBackground(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kBackgroundReleaseBytes) {
    std::free(block);
    return;
  }
  try {
    ReleaseInBackground(std::shared_ptr<void>(block, [](void* p) { std::free(p); }));
  } catch (const std::bad_alloc&) {
    // No room for the holder: the shared pointer has freed the block already.
  }
}

void FinishBackgroundReleases() { TheReleaser().Finish(); }
