#include "shell/frame_pacer.h"

#include <cmath>

void FramePacer::SetTargetFps(double fps) {
  fps_ = fps > 0.0 ? fps : 0.0;
  periodMs_ = fps_ > 0.0 ? 1000.0 / fps_ : 0.0;
  if (started_) dueMs_ = lastStartMs_ + periodMs_;
}

double FramePacer::MsUntilDue(double nowMs) const {
  if (!started_ || periodMs_ <= 0.0) return 0.0;
  return dueMs_ > nowMs ? dueMs_ - nowMs : 0.0;
}

void FramePacer::FrameStarted(double nowMs) {
  if (!started_ || periodMs_ <= 0.0) {
    dueMs_ = nowMs + periodMs_;
  } else if (nowMs < dueMs_) {
    dueMs_ = nowMs + periodMs_;  // started early (the caller did not wait): a fresh grid
  } else {
    // The slot the frame falls in is dueMs_ + k periods; the next frame takes the one after.
    const double slots = std::floor((nowMs - dueMs_) / periodMs_);
    dueMs_ += (slots + 1.0) * periodMs_;
  }
  started_ = true;
  lastStartMs_ = nowMs;
}

double AutomaticTargetFps(double refreshHz, double measuredFps) {
  if (refreshHz <= 0.0 || measuredFps <= 0.0) return kDefaultPacedFps;
  return measuredFps <= refreshHz * 1.2 ? 0.0 : kDefaultPacedFps;
}
