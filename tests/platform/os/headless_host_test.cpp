/*
 * Drives HeadlessOsHost through the Windows-style calls and checks that its time comes from
 * polling, not from the real clock: a PeekMessageA that finds no message adds the 33 ms step.
 * Timers and the local time follow that clock. Each test owns its host, puts it in place with
 * SetOsHost before making those calls, and takes it out before the host goes out of scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/headless/headless_os_host.h"
#include "platform/os/sdl/sdl_window_map.h"

namespace {

int g_timerTicks = 0;
LRESULT CountTicks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) ++g_timerTicks;
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(HeadlessHost, VirtualClockStepsOncePerEmptyQueueAndTimersFireOnIt) {
  HeadlessOsHost host(33);
  ASSERT_TRUE(host.Start("Quellorin SS"));
  SetOsHost(&host);
  EXPECT_TRUE(HeadlessHostActive());

  WNDCLASSA c{};
  c.lpfnWndProc = CountTicks;
  c.lpszClassName = "Quellorin SS";
  RegisterClassA(&c);
  HWND window =
      CreateWindowExA(WS_EX_TOPMOST, "Quellorin SS", "Quellorin SS", WS_POPUP | WS_VISIBLE, 0, 0,
                      320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(SdlWindowOf(window), nullptr);
  // A handle that was never created is looked up and not found, so it gives null.
  EXPECT_EQ(SdlWindowOf(reinterpret_cast<HWND>(0x1234)), nullptr);

  SetTimer(window, 7, 1000, nullptr);
  g_timerTicks = 0;
  DWORD start = timeGetTime();
  int frames = 0;
  MSG msg;
  // The frame loop's shape: a message when there is one, otherwise a frame.
  while (frames < 100) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&msg);
    } else {
      ++frames;
    }
  }
  // A poll that returns a message is dispatched and not counted as a frame, so the timer messages
  // add no time: 100 empty polls of 33 ms make 3300.
  EXPECT_EQ(timeGetTime() - start, 100u * 33u);
  EXPECT_EQ(g_timerTicks, 3);  // at 1000, 2000 and 3000 ms of the 3300
  EXPECT_EQ(FindWindowA("Quellorin SS", nullptr), window);

  DestroyWindow(window);
  SetOsHost(nullptr);
  EXPECT_FALSE(HeadlessHostActive());
}

TEST(HeadlessHost, LocalTimeFollowsTheVirtualClockFromItsStart) {
  HeadlessOsHost host(33);
  SetOsHost(&host);
  SYSTEMTIME start{};
  start.wYear = 2026;
  start.wMonth = 12;
  start.wDay = 31;
  start.wHour = 23;
  start.wMinute = 59;
  start.wSecond = 58;
  host.SetStartLocalTime(start);
  MSG msg;
  // 23:59:58 plus 3.3 s is 00:00:01.300, which carries through day, month and year.
  for (int i = 0; i < 100; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);  // 3300 ms
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2027);
  EXPECT_EQ(now.wMonth, 1);
  EXPECT_EQ(now.wDay, 1);
  EXPECT_EQ(now.wHour, 0);
  EXPECT_EQ(now.wMinute, 0);
  EXPECT_EQ(now.wSecond, 1);
  EXPECT_EQ(now.wMilliseconds, 300);
  SetOsHost(nullptr);
}

}  // namespace
