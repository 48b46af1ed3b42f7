#pragma once
// A piece of loading started on a thread of its own ahead of where it is due, and finished
// there: the caller keeps its order (what it logs and what it hands on happens at the old
// place), only the waiting is overlapped with the work done in between. A failure of the work
// reaches the caller when it finishes, as if it had been done right there.

#include <exception>
#include <functional>
#include <thread>

class EarlyStart {
 public:
  EarlyStart() = default;
  ~EarlyStart();  // waits for work still running; what it threw is dropped with it
  EarlyStart(const EarlyStart&) = delete;
  EarlyStart& operator=(const EarlyStart&) = delete;

  // Starts `work` on its own thread. False, with nothing started, while earlier work is
  // unfinished or when no thread can be made: the caller then does the work at its place.
  bool Start(std::function<void()> work);

  // Waits for the started work and rethrows what it threw. False when none was started (or it
  // was finished already): the caller does the work itself.
  bool Finish();

 private:
  std::thread thread_;
  std::exception_ptr failure_;
};
