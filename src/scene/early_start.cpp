/*
 * Runs one piece of work on a thread and carries its exception over to Finish, with the join
 * ordering the access to `failure_`.
 */
#include "scene/early_start.h"

#include <system_error>
#include <utility>

EarlyStart::~EarlyStart() {
  if (thread_.joinable()) thread_.join();
}

bool EarlyStart::Start(std::function<void()> work) {
  if (thread_.joinable() || !work) return false;
  failure_ = nullptr;
  try {
    thread_ = std::thread([this, work = std::move(work)] {
      // An exception leaving a thread's function would terminate the program.
      try {
        work();
      } catch (...) {
        failure_ = std::current_exception();  // read after the join
      }
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool EarlyStart::Finish() {
  if (!thread_.joinable()) return false;
  thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return true;
}
