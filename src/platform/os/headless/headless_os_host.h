#pragma once
// The os host without a display: SDL's offscreen video driver for the windows, and a virtual
// millisecond clock that advances by a fixed step every time the frame loop finds the message
// queue empty (once per frame), so a run of N frames is repeatable. Timers fire on that clock.

#include "platform/os/sdl/sdl_os_host.h"

class HeadlessOsHost : public SdlOsHost {
 public:
  explicit HeadlessOsHost(DWORD stepMs);
  ~HeadlessOsHost() override;

  bool Start(const char* windowClass) { return SdlOsHost::Start(true, windowClass); }

  DWORD TimeMs() override { return now_; }
  // The local time follows the virtual clock from a starting time: the real local time when the
  // host starts, or the one set here (a repeatable run fixes it).
  void SetStartLocalTime(const SYSTEMTIME& start);
  // The start of a repeatable run: the clock on screen shows 10:00:00 (1 January 2026) first.
  void StartAtRepeatableTime();
  void GetLocalTime(SYSTEMTIME* time) override;
  void Sleep(DWORD ms) override { now_ += ms; }
  HWND FindWindow(LPCSTR className, LPCSTR title) override {
    return BasicOsHost::FindWindow(className, title);
  }

 protected:
  void OnQueueEmpty() override {
    now_ += step_;
    SdlOsHost::OnQueueEmpty();
  }
  bool WaitForEvents(DWORD timeoutMs) override;

 private:
  DWORD step_;
  DWORD now_ = 0;
  bool startSet_ = false;
  long long startSeconds_ = 0;  // seconds since the epoch, as a local calendar time
  int startMs_ = 0;
};

// The one display of a headless run: primary, attached, width x height at the origin.
DisplayDevice OffscreenDisplay(int width, int height);
