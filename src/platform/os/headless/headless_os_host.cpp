#include "platform/os/headless/headless_os_host.h"

#include <ctime>

#include "platform/os/sdl/sdl_window_map.h"

namespace {
HeadlessOsHost* g_headless = nullptr;
}

bool HeadlessHostActive() { return g_headless != nullptr && CurrentOsHost() == g_headless; }

HeadlessOsHost::HeadlessOsHost(DWORD stepMs) : step_(stepMs) { g_headless = this; }

HeadlessOsHost::~HeadlessOsHost() {
  if (g_headless == this) g_headless = nullptr;
}

bool HeadlessOsHost::WaitForEvents(DWORD timeoutMs) {
  // Nothing arrives from outside: waiting means moving the clock to the next timer.
  if (timeoutMs == static_cast<DWORD>(-1)) return false;
  now_ += timeoutMs;
  return true;
}

void HeadlessOsHost::SetStartLocalTime(const SYSTEMTIME& start) {
  std::tm local{};
  local.tm_year = start.wYear - 1900;
  local.tm_mon = start.wMonth - 1;
  local.tm_mday = start.wDay;
  local.tm_hour = start.wHour;
  local.tm_min = start.wMinute;
  local.tm_sec = start.wSecond;
  // Kept as a UTC calendar count: only the local fields are read back, the same way.
  startSeconds_ = static_cast<long long>(timegm(&local));
  startMs_ = start.wMilliseconds;
  startSet_ = true;
}

void HeadlessOsHost::StartAtRepeatableTime() {
  SYSTEMTIME start{};
  start.wYear = 2026;
  start.wMonth = 1;
  start.wDay = 1;
  start.wHour = 10;
  SetStartLocalTime(start);
}

void HeadlessOsHost::GetLocalTime(SYSTEMTIME* out) {
  if (!startSet_) {
    SYSTEMTIME real{};
    BasicOsHost::GetLocalTime(&real);
    SetStartLocalTime(real);
    // The virtual clock has already run for now_ ms: the real time is the current one.
    startSeconds_ -= now_ / 1000;
    startMs_ -= static_cast<int>(now_ % 1000);
  }
  long long totalMs = startSeconds_ * 1000 + startMs_ + now_;
  std::time_t seconds = static_cast<std::time_t>(totalMs / 1000);
  std::tm t{};
  gmtime_r(&seconds, &t);
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec);
  out->wMilliseconds = static_cast<WORD>(totalMs % 1000);
}

DisplayDevice OffscreenDisplay(int width, int height) {
  DisplayDevice display;
  display.name = "\\\\.\\DISPLAY1";
  display.description = "Offscreen";
  display.stateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  display.bounds = RECT{0, 0, width, height};
  return display;
}
