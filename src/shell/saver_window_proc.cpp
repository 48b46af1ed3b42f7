// The window procedure of the saver's windows: which messages end a run in which mode, the
// preview's bitmap, and the two timers.

#include "shell/saver_app.h"

// Forwards to the application object. Messages that arrive while there is none get the default
// treatment.
LRESULT SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CSaverApp* app = TheSaverApp();
  if (!app) return DefWindowProcA(window, message, wParam, lParam);
  return app->HandleWindowMessage(window, message, wParam, lParam);
}

// Draws the bitmap unscaled at the top left corner. BeginPaint also validates the update region;
// without it Windows would keep sending WM_PAINT.
void CSaverApp::PaintPreview(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, ToGdiObject(windows.previewBitmap));
  BITMAP info{};
  GetObjectA(ToGdiObject(windows.previewBitmap), sizeof(info), &info);
  BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  // The bitmap must be deselected before the memory context is deleted, as it is kept for the next
  // paint.
  SelectObject(memory, previous);
  DeleteDC(memory);
  EndPaint(window, &paint);
}

// A case that breaks out of the switch goes on to the default handler; one that returns has dealt
// with the message completely.
LRESULT CSaverApp::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (mode == RunMode::Preview)
        windows.previewBitmap =
            LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPreviewBitmapId));
      break;
    case WM_DESTROY:
    case WM_CLOSE:
      // The default handler is not called: WM_CLOSE does not destroy the window.
      quitRequested = true;
      return 1;
    case WM_PAINT:
      if (mode == RunMode::Preview) {
        PaintPreview(window);
        return 0;
      }
      break;
    case WM_ACTIVATEAPP:
      // wParam is 0 when the application loses activation to another one.
      if (wParam == 0 && mode != RunMode::Test) return RequestEnd();
      break;
    case WM_SETCURSOR:
      if (mode == RunMode::Saver) return 1;  // the cursor stays hidden
      break;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (mode != RunMode::Test) return RequestEnd();
      break;
    case WM_SYSCOMMAND:
      if (mode == RunMode::Saver && (wParam == SC_SCREENSAVE || wParam == SC_CLOSE ||
                                     wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW))
        return RequestEnd();
      break;
    case WM_TIMER:
      // Used as a one-shot: the first tick ends the wait loop in CreateSaverWindow and removes the
      // timer.
      if (wParam == kPreviewWaitTimerId) {
        windows.previewWait = false;
        KillTimer(window, kPreviewWaitTimerId);
      } else if (wParam == kFrameRateTimerId) {
        // The count is published without dividing by elapsed time, so it is a rate per second just
        // when the timer ticks once a second.
        frameClock.framesPerSecond = frameClock.frameCount;
        frameClock.frameCount = 0;
      }
      break;
    case WM_MOUSEMOVE:
      if (mode != RunMode::Preview && settings.ExitOnMouseMove) {
        // Windows can send WM_MOUSEMOVE without real movement, for instance when a window appears,
        // so some are tolerated. With a budget of 3, three moves bring it to 0 and the fourth
        // makes it -1 and ends the run.
        --mouseMoveBudget;
        if (mouseMoveBudget < 0) return RequestEnd();
      }
      break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMSUSPEND && !password.verifyPassword) return RequestEnd();
      break;
    case WM_USER: SetTimer(window, kPreviewWaitTimerId, kPreviewWaitMs, nullptr); break;
    default: break;
  }
  return DefaultWindowProc(window, message, wParam, lParam);
}
