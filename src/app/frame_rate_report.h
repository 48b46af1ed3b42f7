#pragma once
// The frame rate a live run reports among its diagnostics.

#include <chrono>

// Once a minute of wall-clock time, the frames drawn in it.
class FrameRateReport {
 public:
  void Frame();

 private:
  long frames_ = 0;
  std::chrono::steady_clock::time_point since_;
};
