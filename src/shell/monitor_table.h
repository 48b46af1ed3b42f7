#pragma once
// The display devices the full-screen windows are made from: at most kMaxMonitors, mirroring
// drivers left out, devices not on the desktop kept with a null monitor handle.

#include "platform/os/win_api.h"

constexpr int kMaxMonitors = 9;

struct MonitorRecord {
  HMONITOR monitorHandle;  // null when the device is not part of the desktop
  RECT rect;               // the device's area on the virtual desktop
  HWND window;             // its full-screen window in Saver mode, or null
};

// Fills the table and returns the count.
int EnumerateMonitors(MonitorRecord table[kMaxMonitors]);
