// The run after start-up: device and loading, the never-blocking message and frame loop, the
// frame's elapsed time and device recovery, the end request and the shutdown order.

#include "gfx/overlay.h"
#include "gfx/render_device.h"
#include "gfx/texture_store.h"
#include "shell/saver_app.h"

namespace {
FrameObserver g_frameObserver = nullptr;
FrameObserver g_frameStartObserver = nullptr;
}  // namespace

void SetFrameObserver(FrameObserver afterFrame) { g_frameObserver = afterFrame; }
void SetFrameStartObserver(FrameObserver beforeFrame) { g_frameStartObserver = beforeFrame; }

int CSaverApp::RunFrameLoop() {
  SetUpPasswordCheck();

  if (mode != RunMode::Preview) {
    int created = CreateRenderDevice(*this, mainWindow);
    if (created == kDeviceNoDesktopMode) {
      MessageBoxA(mainWindow, "Cant get Desktop DisplayMode.", "Error!", MB_ICONERROR);
      startFailed = true;
      return 0;
    }
    if (created == kDeviceNotCreated) {
      MessageBoxA(mainWindow, "Could not find any compatible Direct3D\ndevices.", "Error!",
                  MB_ICONERROR);
      startFailed = true;
      return 0;
    }
    LoadDigitTextures(*this, device);
    LoadScene(device);
    FinishLoading(device);
    InitSound();
    log.Line("All Data Was Loaded.");
  }

  // A preview without its window (a handle that named no window) could never be ended by its
  // host: there is nothing to run.
  if (mode == RunMode::Preview && !mainWindow) return 0;

  SetTimer(mainWindow, kFrameRateTimerId, kFrameRateTimerMs, nullptr);
  quitRequested = false;
  lastFrameTick = timeGetTime();
  lastFrameTime = static_cast<float>(lastFrameTick);

  MSG msg{};
  msg.message = WM_NULL;
  while (msg.message != WM_QUIT && !quitRequested) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (mode != RunMode::Preview) {
      FrameStep();
    }
  }
  return 0;
}

int CSaverApp::FrameStep() {
  if (!device) return E_FAIL;

  DWORD now = timeGetTime();
  double elapsedMs = static_cast<double>(now) - static_cast<double>(lastFrameTick);
  lastFrameTick = timeGetTime();
  lastFrameTime = static_cast<float>(lastFrameTick);
  if (elapsedMs < 0.0) elapsedMs = 0.0;  // the millisecond counter wrapped

  HRESULT hr = device->TestCooperativeLevel();
  if (hr == D3DERR_DEVICELOST) return hr;
  if (hr == D3DERR_DEVICENOTRESET) {
    log.Line("Device was lost.");
    log.Line("Try to restore.");
    ReleaseDefaultPoolObjects();
    device->Reset(&presentParameters);
    SetDeviceStates(device);
    framePhase = 1;
    log.Line("Restore state to complete.");
    log.Line("");
    // The next frame starts from a fresh time base: the time spent lost is not passed on.
    lastFrameTick = timeGetTime();
    lastFrameTime = static_cast<float>(lastFrameTick);
    return hr;
  }
  if (FAILED(hr)) return hr;

  if (g_frameStartObserver) g_frameStartObserver(*this);
  UpdateFrame(device, static_cast<float>(elapsedMs));
  RenderFrame(device);
  framePhase = 1 - framePhase;
  ++frameCount;
  if (g_frameObserver) g_frameObserver(*this);
  return 0;
}

int CSaverApp::RequestEnd() {
  if (mode != RunMode::Saver && mode != RunMode::Test) return 0;
  if (isWindows9x && mode == RunMode::Saver && verifyPassword) {
    if (!AskPassword()) return 0;
  }
  Shutdown();
  return 1;
}

int CSaverApp::Shutdown() {
  FreeSound();
  if (device) {
    D3DGAMMARAMP ramp;
    device->GetGammaRamp(&ramp);
    BuildIdentityGammaRamp(ramp);
    device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
  }
  ReleaseAllTextures();
  FreeScene();
  if (device) {
    device->Release();
    device = nullptr;
  }
  if (deviceList.d3d) {
    deviceList.d3d->Release();
    deviceList.d3d = nullptr;
  }
  KillTimer(mainWindow, kFrameRateTimerId);
  passwordLibrary = nullptr;  // never loaded on this system
  quitRequested = true;
  log.Close();
  return 0;
}
