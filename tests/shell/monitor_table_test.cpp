/*
 * Checks how the display devices reported by the fake host become monitor records, and how saver
 * mode makes its windows from them. The application's EnumerateMonitors has to run before
 * CreateSaverWindows, which goes through the records and leaves each new window's handle in the
 * record of its monitor. These tests set app.mode themselves because they skip the command line.
 */
#include <gtest/gtest.h>

#include "shell/monitor_table.h"
#include "shell_test_support.h"

namespace {

DisplayDevice Device(int n, DWORD flags, RECT bounds) {
  DisplayDevice d;
  d.name = "\\\\.\\DISPLAY" + std::to_string(n);
  d.description = "display";
  d.stateFlags = flags;
  d.bounds = bounds;
  return d;
}

constexpr DWORD kAttached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
constexpr DWORD kPrimary = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;

using MonitorTest = ShellTest;

TEST_F(MonitorTest, MirrorsAreSkippedDetachedDevicesKeepANullHandle) {
  host.SetDisplayDevices(
      {Device(1, kPrimary, {0, 0, 1920, 1080}),
       Device(2, DISPLAY_DEVICE_MIRRORING_DRIVER | kAttached, {0, 0, 1920, 1080}),
       Device(3, 0, {0, 0, 0, 0}), Device(4, kAttached, {1920, 0, 3200, 1024})});
  MonitorRecord table[kMaxMonitors];
  // Device 2 is dropped although it is attached, so the records close up: table[1] is device 3 and
  // table[2] is device 4.
  ASSERT_EQ(EnumerateMonitors(table), 3);
  EXPECT_NE(table[0].monitorHandle, nullptr);
  EXPECT_EQ(table[0].rect.right, 1920);
  EXPECT_EQ(table[1].monitorHandle, nullptr);
  EXPECT_EQ(table[1].rect.right, 0);
  EXPECT_NE(table[2].monitorHandle, nullptr);
  EXPECT_EQ(table[2].rect.left, 1920);
  EXPECT_EQ(table[2].rect.right, 3200);
  EXPECT_EQ(table[2].rect.bottom, 1024);
}

// The size is kept while the corner moves to 0, 0: 900 - 100 = 800 wide and 650 - 50 = 600 high.
TEST_F(MonitorTest, PrimaryStartsAtTheOriginWhateverItsPosition) {
  host.SetDisplayDevices({Device(1, kPrimary, {100, 50, 900, 650})});
  MonitorRecord table[kMaxMonitors];
  ASSERT_EQ(EnumerateMonitors(table), 1);
  EXPECT_EQ(table[0].rect.left, 0);
  EXPECT_EQ(table[0].rect.top, 0);
  EXPECT_EQ(table[0].rect.right, 800);
  EXPECT_EQ(table[0].rect.bottom, 600);
}

TEST_F(MonitorTest, ATenthDeviceIsNotListed) {
  std::vector<DisplayDevice> devices;
  for (int i = 0; i < 12; ++i)
    devices.push_back(
        Device(i + 1, i == 0 ? kPrimary : kAttached, {i * 100, 0, i * 100 + 100, 100}));
  host.SetDisplayDevices(devices);
  // One record more than the limit, marked below, to catch a write past the end. The call is given
  // no length, so a caller's table must hold kMaxMonitors records.
  MonitorRecord table[kMaxMonitors + 1] = {};
  table[kMaxMonitors].window = reinterpret_cast<HWND>(0x55);
  EXPECT_EQ(EnumerateMonitors(table), kMaxMonitors);
  EXPECT_EQ(table[kMaxMonitors].window, reinterpret_cast<HWND>(0x55));  // untouched
}

TEST_F(MonitorTest, SaverModeMakesOneTopmostPopupPerAttachedMonitorOwnedByTheFirst) {
  host.SetDisplayDevices({Device(1, kPrimary, {0, 0, 1024, 768}), Device(2, 0, {}),
                          Device(3, kAttached, {1024, 0, 2048, 768}),
                          Device(4, kAttached, {-800, 0, 0, 600})});
  RecordingApp app;
  app.mode = RunMode::Saver;
  app.EnumerateMonitors();
  // The detached device keeps its record and counts here, but gets no window: four records, three
  // windows.
  ASSERT_EQ(app.monitorCount, 4);
  ASSERT_EQ(app.CreateSaverWindows(), 0);
  std::vector<const WindowRecord*> windows = host.Windows();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(app.windows.mainWindow, windows[0]->handle);
  EXPECT_EQ(app.monitors[0].window, windows[0]->handle);
  EXPECT_EQ(app.monitors[1].window, nullptr);
  for (const WindowRecord* w : windows) {
    EXPECT_EQ(w->exStyle, WS_EX_TOPMOST);
    EXPECT_EQ(w->style, WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(w->title, "Quellorin SS");
    EXPECT_EQ(w->className, "Quellorin SS");
  }
  EXPECT_EQ(windows[0]->parent, nullptr);
  EXPECT_EQ(windows[1]->parent, app.windows.mainWindow);
  EXPECT_EQ(windows[2]->windowRect.left, -800);
  EXPECT_EQ(windows[2]->windowRect.right, 0);
  EXPECT_TRUE(host.CursorHidden());
}

TEST_F(MonitorTest, AFailedWindowFailsSaverWindowsAtOnce) {
  host.SetDisplayDevices({Device(1, kPrimary, {0, 0, 1024, 768}),
                          Device(2, kAttached, {1024, 0, 2048, 768}),
                          Device(3, kAttached, {2048, 0, 3072, 768})});
  // The first window is made and the second fails. The loop stops there, so the third is not
  // tried, and the first window is left standing.
  host.FailWindowCreationAfter(1);
  RecordingApp app;
  app.mode = RunMode::Saver;
  app.EnumerateMonitors();
  EXPECT_EQ(app.CreateSaverWindows(), E_FAIL);
  EXPECT_EQ(host.Windows().size(), 1u);
  EXPECT_EQ(app.monitors[2].window, nullptr);
}

}  // namespace
