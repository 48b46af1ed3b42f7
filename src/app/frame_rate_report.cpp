/*
 * Averages the frame rate over windows of at least 60 seconds.
 */
#include "app/frame_rate_report.h"

#include "platform/os/diagnostics.h"

void FrameRateReport::Frame() {
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  if (frames_++ == 0) {
    since_ = now;
    return;
  }
  double seconds = std::chrono::duration<double>(now - since_).count();
  if (seconds < 60.0) return;
  // The first frame only opens the window, so 1801 frames span 1800 intervals.
  Diagnose(DiagnosticLevel::Info, "frame rate: %.1f fps over the last %.0f s",
           static_cast<double>(frames_ - 1) / seconds, seconds);
  frames_ = 1;
  since_ = now;
}
