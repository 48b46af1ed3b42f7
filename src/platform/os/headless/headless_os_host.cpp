#include "platform/os/headless/headless_os_host.h"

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
