/*
 * Sends window messages to the saver's main window, under a fake os host, and checks what each one
 * does in each run mode. Start sets the mode, makes the windows and returns the main one; the
 * tests then read the app's fields and the host's records. Two outcomes are kept apart: the run
 * has ended when FreeSound was recorded, while quitRequested only stops the loop, and WM_CLOSE
 * sets the second without the first.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "shell_test_support.h"

namespace {

class WindowProcTest : public ShellTest {
 protected:
  // The mode is set before monitors and windows are made. Preview also needs its host window by
  // then, so that is added first.
  HWND Start(RunMode mode) {
    app.mode = mode;
    app.EnumerateMonitors();
    if (mode == RunMode::Preview) app.windows.hostWindow = host.AddForeignWindow(320, 240);
    if (mode == RunMode::Configure || mode == RunMode::ChangePassword) {
      // These modes make no saver window; a plain one of the class receives the messages.
      app.mode = RunMode::Test;
      EXPECT_EQ(app.CreateSaverWindows(), 0);
      // The real mode goes back only after creation, so the messages a test sends are judged in
      // the mode it asked for.
      app.mode = mode;
    } else {
      EXPECT_EQ(app.CreateSaverWindows(), 0);
    }
    return app.windows.mainWindow;
  }

  // Constructed after the base class has installed the fake host and destroyed before it is
  // removed, so the app has a host for its whole life.
  RecordingApp app;
};

struct EndCase {
  UINT message;
  WPARAM wParam;
  RunMode mode;
  bool ends;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing row instead of
// dumping the struct's bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << "message " << c.message << " wParam " << c.wParam << " mode " << static_cast<int>(c.mode);
}

class EndRules : public WindowProcTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndRules, MessageEndsRunOnlyInItsModes) {
  const EndCase& c = GetParam();
  HWND window = Start(c.mode);
  LRESULT result = SendMessageA(window, c.message, c.wParam, 0);
  EXPECT_EQ(app.Ended(), c.ends) << "message " << c.message << " wParam " << c.wParam << " mode "
                                 << static_cast<int>(c.mode);
  // Rows that do not end the run leave the result and quitRequested unchecked, because WM_CLOSE
  // answers 1 and sets the flag without ending anything.
  if (c.ends) {
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(app.quitRequested);
  }
}

constexpr RunMode S = RunMode::Saver;
constexpr RunMode T = RunMode::Test;
constexpr RunMode P = RunMode::Preview;
constexpr RunMode C = RunMode::Configure;

// Each message that ends a run is paired with modes or parameters that must not. Losing activation
// (wParam 0) ends the saver but gaining it (1) does not, and a suspend ends Test as well as Saver,
// though a key or click ends only Saver.
INSTANTIATE_TEST_SUITE_P(
    Messages, EndRules,
    ::testing::Values(
        EndCase{WM_KEYDOWN, 'A', S, true}, EndCase{WM_KEYDOWN, 'A', T, false},
        EndCase{WM_KEYDOWN, 'A', P, false}, EndCase{WM_KEYDOWN, 'A', C, false},
        EndCase{WM_LBUTTONDOWN, 0, S, true}, EndCase{WM_RBUTTONDOWN, 0, S, true},
        EndCase{WM_MBUTTONDOWN, 0, S, true}, EndCase{WM_LBUTTONDOWN, 0, T, false},
        EndCase{WM_LBUTTONDOWN, 0, P, false}, EndCase{WM_ACTIVATEAPP, 0, S, true},
        EndCase{WM_ACTIVATEAPP, 1, S, false}, EndCase{WM_ACTIVATEAPP, 0, T, false},
        EndCase{WM_ACTIVATEAPP, 0, P, false}, EndCase{WM_SYSCOMMAND, SC_SCREENSAVE, S, true},
        EndCase{WM_SYSCOMMAND, SC_CLOSE, S, true}, EndCase{WM_SYSCOMMAND, SC_NEXTWINDOW, S, true},
        EndCase{WM_SYSCOMMAND, SC_PREVWINDOW, S, true}, EndCase{WM_SYSCOMMAND, 0xF020, S, false},
        EndCase{WM_SYSCOMMAND, SC_CLOSE, T, false},
        EndCase{WM_POWERBROADCAST, PBT_APMSUSPEND, S, true},
        EndCase{WM_POWERBROADCAST, PBT_APMSUSPEND, T, true},
        EndCase{WM_POWERBROADCAST, PBT_APMSUSPEND, P, false},
        EndCase{WM_POWERBROADCAST, 7, S, false}, EndCase{WM_SETCURSOR, 0, S, false},
        EndCase{WM_CLOSE, 0, S, false}));

TEST_F(WindowProcTest, CloseAndDestroyStopTheLoopWithoutShutdownOrDestroyingTheWindow) {
  HWND window = Start(RunMode::Saver);
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 1);
  EXPECT_TRUE(app.quitRequested);
  // Default handling of WM_CLOSE would destroy the window, so its survival shows that the
  // procedure handled the message itself.
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(app.Ended());
  // Cleared so that the flag seen below can only come from WM_DESTROY.
  app.quitRequested = false;
  EXPECT_EQ(SendMessageA(window, WM_DESTROY, 0, 0), 1);
  EXPECT_TRUE(app.quitRequested);
}

TEST_F(WindowProcTest, SetCursorKeepsTheCursorHiddenOnlyInSaverMode) {
  HWND window = Start(RunMode::Saver);
  EXPECT_TRUE(host.CursorHidden());
  EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, 0, 0), 1);
  EXPECT_TRUE(host.CursorHidden());
  // Switching the mode on the live app shows that the procedure reads it at each message; the same
  // window now gets its cursor back.
  app.mode = RunMode::Test;
  EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, 0, 0), 0);
  EXPECT_FALSE(host.CursorHidden());
}

TEST_F(WindowProcTest, ThirtyFirstMouseMoveEndsSaverAndTest) {
  for (RunMode mode : {RunMode::Saver, RunMode::Test}) {
    // Each mode needs a fresh app, since the first pass uses up the mouse move budget.
    RecordingApp run;
    run.mode = mode;
    run.EnumerateMonitors();
    ASSERT_EQ(run.CreateSaverWindows(), 0);
    // Thirty moves bring the budget to 0 with the run still going; the next one finds nothing left
    // and ends it.
    for (int i = 1; i <= 30; ++i) SendMessageA(run.windows.mainWindow, WM_MOUSEMOVE, 0, 0);
    EXPECT_FALSE(run.Ended());
    EXPECT_EQ(run.mouseMoveBudget, 0);
    EXPECT_EQ(SendMessageA(run.windows.mainWindow, WM_MOUSEMOVE, 0, 0), 1);
    EXPECT_TRUE(run.Ended());
    DestroyWindow(run.windows.mainWindow);
  }
}

TEST_F(WindowProcTest, MouseMovesNeverEndAPreviewOrARunWithoutExitOnMouseMove) {
  HWND window = Start(RunMode::Preview);
  for (int i = 0; i < 100; ++i) SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(app.Ended());
  // The budget is untouched, so preview moves are not even counted.
  EXPECT_EQ(app.mouseMoveBudget, kMouseMoveBudget);

  RecordingApp calm;
  calm.settings.ExitOnMouseMove = FALSE;
  calm.mode = RunMode::Saver;
  calm.EnumerateMonitors();
  ASSERT_EQ(calm.CreateSaverWindows(), 0);
  for (int i = 0; i < 100; ++i) SendMessageA(calm.windows.mainWindow, WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(calm.Ended());
}

TEST_F(WindowProcTest, OneSecondTimerCopiesTheFrameCount) {
  HWND window = Start(RunMode::Saver);
  app.frameClock.frameCount = 57;
  // Starts at a value other than 57, so that the copy shows.
  app.frameClock.framesPerSecond = 3;
  SendMessageA(window, WM_TIMER, kFrameRateTimerId, 0);
  EXPECT_EQ(app.frameClock.framesPerSecond, 57);
  EXPECT_EQ(app.frameClock.frameCount, 0);
}

TEST_F(WindowProcTest, UserMessageStartsThePreviewTimerWhoseFirstTickEndsTheWait) {
  HWND window = Start(RunMode::Preview);
  app.windows.previewWait = true;
  SendMessageA(window, WM_USER, 0, 0);
  EXPECT_TRUE(host.HasTimer(window, kPreviewWaitTimerId));
  MSG msg{};
  // 499 is one short of the 500 wait, so no tick may be queued yet; the single step below makes it
  // due.
  host.Advance(499);
  EXPECT_FALSE(PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  host.Advance(1);
  ASSERT_TRUE(PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, kPreviewWaitTimerId);
  // The tick acts only once dispatched. A window timer repeats until it is killed, so the handler
  // has to remove it to make it fire once.
  DispatchMessageA(&msg);
  EXPECT_FALSE(app.windows.previewWait);
  EXPECT_FALSE(host.HasTimer(window, kPreviewWaitTimerId));
}

TEST_F(WindowProcTest, PreviewLoadsBitmap432AndPaintsItUnscaledAtTheOrigin) {
  std::vector<unsigned char> bmp = SolidBmp(155, 115, 10, 200, 30);
  // Must be registered before Start, which loads the bitmap while making the window.
  host.AddResource("BITMAP", kPreviewBitmapId, bmp.data(), bmp.size());
  HWND window = Start(RunMode::Preview);
  ASSERT_NE(app.windows.previewBitmap, nullptr);
  EXPECT_EQ(SendMessageA(window, WM_PAINT, 0, 0), 0);
  ASSERT_EQ(host.Blits().size(), 1u);
  const FakeOsHost::Blit& blit = host.Blits()[0];
  EXPECT_EQ(blit.window, window);
  EXPECT_EQ(blit.x, 0);
  EXPECT_EQ(blit.y, 0);
  EXPECT_EQ(blit.width, 155);
  EXPECT_EQ(blit.height, 115);
}

TEST_F(WindowProcTest, RefusedPasswordKeepsTheRunAndTheNextMoveAsksAgain) {
  static int asked = 0;
  // A static is initialised once per process, so a repeated run of this test would otherwise carry
  // on from the old count.
  asked = 0;
  HWND window = Start(RunMode::Saver);
  app.password.isWindows9x = true;
  // A static local needs no capture, so the lambda can still convert to a plain function pointer.
  app.password.verifyPassword = [](HWND) -> BOOL {
    ++asked;
    return FALSE;
  };
  app.frameClock.framePhase = 0;
  EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, 'A', 0), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(app.Ended());
  // A refusal leaves no moves in hand, so the single move below asks again at once instead of
  // after thirty more.
  EXPECT_EQ(app.mouseMoveBudget, 0);
  EXPECT_EQ(app.frameClock.framePhase, 1);
  EXPECT_TRUE(host.CursorHidden());
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(asked, 2);
  // With a password check in force, a suspend does not end the run.
  SendMessageA(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(app.Ended());

  app.password.verifyPassword = [](HWND) -> BOOL { return TRUE; };
  EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, 'A', 0), 1);
  EXPECT_TRUE(app.Ended());
}

TEST_F(WindowProcTest, ThisSystemNeverAsksForAPassword) {
  HWND window = Start(RunMode::Saver);
  // The setup finds no password check to install here, so the first key ends the run without
  // asking.
  app.SetUpPasswordCheck();
  EXPECT_FALSE(app.password.isWindows9x);
  EXPECT_EQ(app.password.verifyPassword, nullptr);
  EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, 'A', 0), 1);
  EXPECT_TRUE(app.Ended());
}

}  // namespace
