/*
 * Walks the display adapters by index and turns each one kept into a table row with its desktop
 * rectangle and monitor handle.
 */
#include "shell/monitor_table.h"

#include <cstring>

int EnumerateMonitors(MonitorRecord table[kMaxMonitors]) {
  int count = 0;
  // A skipped mirroring driver advances i but not count, so the filled rows stay contiguous.
  for (DWORD i = 0; count < kMaxMonitors; ++i) {
    DISPLAY_DEVICEA adapter{};
    adapter.cb = sizeof(adapter);
    if (!EnumDisplayDevicesA(nullptr, i, &adapter, 0)) break;
    if (adapter.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
    DISPLAY_DEVICEA monitor{};
    monitor.cb = sizeof(monitor);
    EnumDisplayDevicesA(adapter.DeviceName, 0, &monitor, 0);

    MonitorRecord record;
    // The zeros remain for a detached device or one whose mode cannot be read.
    std::memset(&record, 0, sizeof(record));
    if (adapter.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
      DEVMODEA mode{};
      mode.dmSize = sizeof(mode);
      if (EnumDisplaySettingsA(adapter.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) {
        // The primary stays at 0, 0; a second device at x 1920, 1280 wide, spans 1920 to 3200.
        if (!(adapter.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE)) {
          record.rect.left = mode.dmPosition.x;
          record.rect.top = mode.dmPosition.y;
        }
        record.rect.right = record.rect.left + static_cast<LONG>(mode.dmPelsWidth);
        record.rect.bottom = record.rect.top + static_cast<LONG>(mode.dmPelsHeight);
        record.monitorHandle = MonitorFromRect(&record.rect, MONITOR_DEFAULTTONULL);
      }
    }
    table[count++] = record;
  }
  return count;
}
