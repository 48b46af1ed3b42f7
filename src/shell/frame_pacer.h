#pragma once
// When the next frame is due at a target rate. The schedule is a fixed grid of frame slots
// (start + k x period), so rounding and wake-up lateness never add up to drift; a frame that
// starts late takes the slot it falls in and the next one is due at the following slot, so a
// late frame is never followed by a burst of catching-up frames. Times are milliseconds of any
// clock; the pacer only compares them.

// The rate the frame loop paces to when the presents do not wait for the display themselves.
constexpr double kDefaultPacedFps = 30.0;

// The automatic target once a short unpaced trial has been measured: 0 (the loop does not
// wait; the swap paces the presents) when the display's refresh is known and the presents came
// no faster than it (with a fifth's allowance for a clock's jitter), else kDefaultPacedFps.
double AutomaticTargetFps(double refreshHz, double measuredFps);

class FramePacer {
 public:
  // Frames per second; 0 or less: unlimited (every frame is due at once). A new rate takes
  // effect from the last frame's start: the next frame is due one new period after it.
  void SetTargetFps(double fps);
  double TargetFps() const { return fps_; }

  // Milliseconds until the next frame is due at nowMs (0 when it is due).
  double MsUntilDue(double nowMs) const;
  // A frame starts at nowMs: the schedule moves on to the first slot after it.
  void FrameStarted(double nowMs);

 private:
  double fps_ = 0.0;
  double periodMs_ = 0.0;
  bool started_ = false;
  double lastStartMs_ = 0.0;
  double dueMs_ = 0.0;
};
