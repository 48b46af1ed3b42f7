// Start-up: the command line, the log, the device list, the instance test, the monitors, the
// windows of each mode and the preview's wait for its host; then the run of the chosen mode.

#include "gfx/loading_screen.h"
#include "shell/command_line.h"
#include "shell/saver_app.h"

namespace {
// Null until a runner is registered. Run then skips the dialog and returns 0 in the Configure
// mode.
ConfigurationDialogRunner g_dialogRunner = nullptr;
}

// Holds a single runner, so a later call replaces the earlier one. It has to be called before Run
// for the dialog to appear.
void SetConfigurationDialogRunner(ConfigurationDialogRunner runner) { g_dialogRunner = runner; }

void CSaverApp::EnumerateMonitors() { monitorCount = ::EnumerateMonitors(monitors); }

// Prepares everything Run relies on and leaves the verdict in canRun. The order matters: the
// parsed mode picks the log file and the windows, the device list decides whether to go on, and
// the monitor list must be filled before the saver's windows are placed on it.
void CSaverApp::CreateSaverWindow(HINSTANCE instanceHandle) {
  SetDefaults();
  InitCommonControls();
  windows.instance = instanceHandle;
  mode = ParseCommandLine(GetCommandLineA());

  log.enabled = logEnabled;
  // The password mode opens no log file. The other modes use one of two names, so the dialog does
  // not write into the log of a saver run.
  if (mode == RunMode::Configure) {
    log.Open("Config_Log.txt");
  } else if (mode != RunMode::ChangePassword) {
    log.Open("Saver_Log.txt");
  }

  // A run that will show the loading picture has it prepared while the driver starts.
  if (mode == RunMode::Saver || mode == RunMode::Test) PrefetchLoadingPicture();
  // EnumerateDevices returns 0 on success. startFailed records this failure alone: the instance
  // tests below clear canRun but leave startFailed false, so the two reasons for not running can
  // be told apart.
  canRun = deviceList.EnumerateDevices() == 0;
  startFailed = !canRun;

  // Another instance: its saver or test window, or its configuration dialog.
  if (FindWindowA(kSaverWindowClass, nullptr)) canRun = false;
  // FindWindowA looks at top-level windows, so a running preview, which is a child of its host, is
  // not found by the class test above and does not block a new run.
  if (FindWindowA(nullptr, kConfigurationTitle)) canRun = false;
  if (!canRun) return;

  QueryShaderCaps();
  EnumerateMonitors();

  if (mode == RunMode::Preview || mode == RunMode::Test || mode == RunMode::Saver) {
    if (FAILED(CreateSaverWindows())) log.Line("Cannot create Saver Window!");
    log.Line("Create Saver Window complete");
  }

  if (mode == RunMode::Preview && windows.mainWindow) {
    // Wait about half a second for the host: WM_USER starts timer 1, whose first tick ends it.
    windows.previewWait = true;
    // Posted rather than sent, so WM_USER is handled by the loop below, where the timer's ticks
    // are also fetched.
    PostMessageA(windows.mainWindow, WM_USER, 0, 0);
    while (windows.previewWait) {
      MSG msg;
      // The result is 0 for WM_QUIT and -1 for an error such as a destroyed window, so a plain
      // test for non-zero would loop on the error. WM_QUIT is taken off the queue here, which is
      // why it is posted again for a later message loop.
      BOOL got = GetMessageA(&msg, windows.mainWindow, 0, 0);
      if (got == 0 || got == -1) {
        // The window is gone (or the queue ended): nothing more will arrive for it.
        PostQuitMessage(0);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// Returns 0 or E_FAIL and leaves the main window in windows.mainWindow. CreateWindowExA sends
// WM_CREATE before it returns, so the handler already runs while windows.mainWindow is still
// unset; it must work from the window it is given.
int CSaverApp::CreateSaverWindows() {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = SaverWindowProc;
  windowClass.hInstance = windows.instance;
  windowClass.hIcon = LoadIconA(windows.instance, MAKEINTRESOURCEA(kSaverIconId));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kSaverWindowClass;
  RegisterClassA(&windowClass);

  switch (mode) {
    case RunMode::Preview: {
      RECT rect{};
      GetClientRect(windows.hostWindow, &rect);
      DWORD style = WS_CHILD | WS_VISIBLE;
      // A plain child style has no frame or caption, so the rectangle stays as it is and the
      // preview fills the host's client area.
      AdjustWindowRect(&rect, style, FALSE);
      windows.mainWindow =
          CreateWindowExA(0, kSaverWindowClass, kSaverWindowTitle, style, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, windows.hostWindow,
                          nullptr, windows.instance, nullptr);
      break;
    }
    case RunMode::Test: {
      // This is the wanted client area, 600 x 400 with its corner at (50, 50). AdjustWindowRect
      // grows it outwards by the frame and caption, so the window itself starts above and to the
      // left of that point.
      RECT rect{50, 50, 650, 450};
      DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      AdjustWindowRect(&rect, style, FALSE);
      windows.mainWindow =
          CreateWindowExA(0, kSaverWindowClass, kSaverWindowTitle, style, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                          windows.instance, nullptr);
      break;
    }
    case RunMode::Saver: {
      windows.mainWindow = nullptr;
      // The first window created has no owner and becomes the main window; those after it are
      // popups owned by it. Windows destroys owned windows with their owner, so the single
      // DestroyWindow in Run removes them all.
      for (int i = 0; i < monitorCount; ++i) {
        MonitorRecord& monitor = monitors[i];
        if (!monitor.monitorHandle) continue;
        HWND window = CreateWindowExA(WS_EX_TOPMOST, kSaverWindowClass, kSaverWindowTitle,
                                      WS_POPUP | WS_VISIBLE, monitor.rect.left, monitor.rect.top,
                                      monitor.rect.right - monitor.rect.left,
                                      monitor.rect.bottom - monitor.rect.top, windows.mainWindow,
                                      nullptr, windows.instance, nullptr);
        if (!window) return E_FAIL;
        monitor.window = window;
        if (!windows.mainWindow) windows.mainWindow = window;
      }
      break;
    }
    case RunMode::Configure:
    case RunMode::ChangePassword: break;
  }

  // Also reached in the Saver mode when no monitor has a handle, since the loop then creates
  // nothing.
  if (!windows.mainWindow) return E_FAIL;
  // Hides the cursor until the next WM_SETCURSOR. In the Saver mode the handler answers that
  // message itself, so the cursor stays away; elsewhere the class arrow comes back.
  SetCursor(nullptr);
  return 0;
}

// Returns 0 on every path, so the result does not tell whether anything ran.
int CSaverApp::Run() {
  if (!canRun) return 0;
  switch (mode) {
    case RunMode::Configure:
      if (g_dialogRunner)
        g_dialogRunner(*this, windows.instance, kConfigurationDialogId, windows.mainWindow);
      break;
    case RunMode::ChangePassword: ChangeSaverPassword(); break;
    case RunMode::Preview:
    case RunMode::Saver:
    case RunMode::Test: {
      ReadSettings(settings);
      ReadExtraSettings();
      // The stored size, depth and multisampling are a request. The list's choice may differ, so
      // it is copied back into settings before the frame loop starts.
      deviceList.SelectDisplayMode(
          static_cast<DWORD>(settings.Width), static_cast<DWORD>(settings.Height),
          static_cast<DWORD>(settings.BitCount), static_cast<DWORD>(settings.FSAA));
      const ChosenMode& chosen = deviceList.chosen;
      settings.Width = static_cast<std::int32_t>(chosen.width);
      settings.Height = static_cast<std::int32_t>(chosen.height);
      // Reduces the format to the two depths the settings know: the two 8-bit-per-channel formats
      // give 32, anything else, such as D3DFMT_R5G6B5, gives 16.
      settings.BitCount =
          (chosen.format == D3DFMT_A8R8G8B8 || chosen.format == D3DFMT_X8R8G8B8) ? 32 : 16;
      settings.FSAA = static_cast<std::int32_t>(chosen.multiSampleType);
      RunFrameLoop();
      // Sends WM_DESTROY through the handler, which sets quitRequested; by now the frame loop has
      // already returned.
      DestroyWindow(windows.mainWindow);
      break;
    }
  }
  return 0;
}
