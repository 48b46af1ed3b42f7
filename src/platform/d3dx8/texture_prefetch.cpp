#include "platform/d3dx8/texture_prefetch.h"

#include "platform/d3dx8/parallel_for.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Preparations run side by side, one per worker (decoding is one thread's work); their banded
// pixel work joins the shared pool.
constexpr unsigned kMaxPrefetchWorkers = 8;

struct PrefetchJob {
  // Everyone who queued these bytes in this format holds a ticket of the one job.
  std::vector<std::uint64_t> tickets;
  SharedFileBytes bytes;  // never null
  D3DFORMAT format = D3DFMT_UNKNOWN;
  enum class State { kQueued, kRunning, kDone } state = State::kQueued;
  bool ok = false;
  PreparedTexture prepared;
};

void Prepare(PrefetchJob& job) {
  try {
    job.ok = SUCCEEDED(PrepareTextureImage(job.bytes->data(), job.bytes->size(), D3DX_DEFAULT,
                                           D3DX_DEFAULT, D3DX_DEFAULT, job.format, D3DX_DEFAULT, 0,
                                           &job.prepared)) &&
             PrepareTextureLevels(&job.prepared);
  } catch (const std::bad_alloc&) {
    job.ok = false;
  }
  if (!job.ok) job.prepared = PreparedTexture{};
}

class Prefetcher {
 public:
  // The shared pool is made first, so it outlives the workers that use it at exit too.
  Prefetcher() { ParallelForThreads(); }

  ~Prefetcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  std::uint64_t Queue(const void* data, UINT size, D3DFORMAT format) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (std::uint64_t joined = Join(bytes, size, format)) return joined;
    }
    return Queue(std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + size), format);
  }

  std::uint64_t Queue(SharedFileBytes file, D3DFORMAT format) {
    auto job = std::make_shared<PrefetchJob>();
    job->format = format;
    std::uint64_t ticket = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (std::uint64_t joined = Join(file->data(), file->size(), format)) return joined;
      job->bytes = std::move(file);
      StartWorkers();
      if (workers_.empty()) return 0;
      ticket = nextTicket_++;
      job->tickets.push_back(ticket);
      ++counts_.queued;
      jobs_.push_back(job);
      queue_.push_back(job);
    }
    wake_.notify_one();
    return ticket;
  }

  // Drops the ticket; the job is forgotten once nobody holds one.
  void Cancel(std::uint64_t ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      std::vector<std::uint64_t>& tickets = jobs_[i]->tickets;
      auto held = std::find(tickets.begin(), tickets.end(), ticket);
      if (held == tickets.end()) continue;
      tickets.erase(held);
      if (tickets.empty()) {
        const PrefetchJob* target = jobs_[i].get();
        Forget([target](const PrefetchJob& j) { return &j == target; });
        ++counts_.givenUp;
      }
      return;
    }
  }

  bool Take(const std::uint8_t* bytes, std::size_t size, D3DFORMAT format, PreparedTexture* out) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::shared_ptr<PrefetchJob> job =
        Forget([&](const PrefetchJob& j) { return Holds(j, bytes, size, format); });
    if (!job) return false;
    ++counts_.taken;
    if (job->state == PrefetchJob::State::kQueued) {
      lock.unlock();  // no worker has it: the caller prepares it, with the shared pool
      Prepare(*job);
    } else {
      done_.wait(lock, [&] { return job->state == PrefetchJob::State::kDone; });
      lock.unlock();
    }
    if (!job->ok) return false;
    *out = std::move(job->prepared);
    return true;
  }

  TexturePrefetchCounts Counts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
  }

 private:
  static bool Holds(const PrefetchJob& j, const std::uint8_t* bytes, std::size_t size,
                    D3DFORMAT format) {
    return j.format == format && j.bytes->size() == size &&
           std::memcmp(j.bytes->data(), bytes, size) == 0;
  }

  // The same file queued again (a loader's own prefetch of what a warm start queued) joins the
  // job already there instead of being prepared twice: its new ticket, or 0. Under the lock.
  std::uint64_t Join(const std::uint8_t* bytes, std::size_t size, D3DFORMAT format) {
    auto same = std::find_if(jobs_.begin(), jobs_.end(),
                             [&](const auto& j) { return Holds(*j, bytes, size, format); });
    if (same == jobs_.end()) return 0;
    (*same)->tickets.push_back(nextTicket_);
    return nextTicket_++;
  }

  // Removes the first job that matches from the lists (under the lock) and returns it.
  template <typename Match>
  std::shared_ptr<PrefetchJob> Forget(Match match) {
    auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& j) { return match(*j); });
    if (found == jobs_.end()) return nullptr;
    std::shared_ptr<PrefetchJob> job = *found;
    jobs_.erase(found);
    queue_.erase(std::remove(queue_.begin(), queue_.end(), job), queue_.end());
    return job;
  }

  void StartWorkers() {
    if (started_) return;
    started_ = true;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = std::min(kMaxPrefetchWorkers, std::max(1u, cores - 1));
    try {
      for (unsigned i = 0; i < wanted; ++i) workers_.emplace_back([this] { Work(); });
    } catch (...) {
      // Fewer workers than wanted; with none, nothing is prefetched.
    }
  }

  void Work() {
    MarkParallelForCallerAsBackground();  // the loading thread's own textures go first
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      std::shared_ptr<PrefetchJob> job = queue_.front();
      queue_.pop_front();
      job->state = PrefetchJob::State::kRunning;
      lock.unlock();
      Prepare(*job);
      lock.lock();
      job->state = PrefetchJob::State::kDone;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::shared_ptr<PrefetchJob>> jobs_;  // queued, running or done; not yet taken
  std::deque<std::shared_ptr<PrefetchJob>> queue_;  // not yet started
  std::vector<std::thread> workers_;
  std::uint64_t nextTicket_ = 1;
  TexturePrefetchCounts counts_;
  bool started_ = false;
  bool stopping_ = false;
};

Prefetcher& ThePrefetcher() {
  static Prefetcher prefetcher;
  return prefetcher;
}

}  // namespace

std::uint64_t D3DXPrefetchTextureFromFileInMemory(const void* data, UINT dataSize,
                                                  D3DFORMAT format) {
  if (data == nullptr || dataSize == 0) return 0;
  try {
    return ThePrefetcher().Queue(data, dataSize, format);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

std::uint64_t D3DXPrefetchTextureFromSharedFile(SharedFileBytes file, D3DFORMAT format) {
  if (file == nullptr || file->empty()) return 0;
  try {
    return ThePrefetcher().Queue(std::move(file), format);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void D3DXCancelTexturePrefetch(std::uint64_t ticket) {
  if (ticket != 0) ThePrefetcher().Cancel(ticket);
}

bool TakePrefetchedTexture(const std::uint8_t* bytes, std::size_t size, D3DFORMAT format,
                           PreparedTexture* out) {
  return ThePrefetcher().Take(bytes, size, format, out);
}

TexturePrefetchCounts D3DXTexturePrefetchCounts() { return ThePrefetcher().Counts(); }
