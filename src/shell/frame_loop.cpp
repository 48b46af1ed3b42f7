// The run after start-up: device and loading, the message and frame loop with its pacing
// (frames at a target rate, the loop waiting for messages in between; nothing drawn while the
// window cannot be seen; the preview only waits for messages), the frame's elapsed time and
// device recovery, the end request and the shutdown order.

#include <cmath>

#include "gfx/overlay.h"
#include "gfx/render_device.h"
#include "gfx/texture_store.h"
#include "shell/saver_app.h"

namespace {
FrameObserver g_frameObserver = nullptr;
FrameObserver g_frameStartObserver = nullptr;
FrameRateTarget g_frameRateTarget;
SwapPacingProbe g_swapPacingProbe = nullptr;

// How often an idle loop (a preview, an obscured window) looks again when no message wakes it.
constexpr DWORD kIdleRecheckMs = 100;
// The automatic target's trial: unpaced frames over this long tell whether the swap waits.
constexpr DWORD kPacingTrialMs = 1000;
}  // namespace

void SetFrameRateTarget(const FrameRateTarget& target) { g_frameRateTarget = target; }
void SetSwapPacingProbe(SwapPacingProbe probe) { g_swapPacingProbe = probe; }

void SetFrameObserver(FrameObserver afterFrame) { g_frameObserver = afterFrame; }
void SetFrameStartObserver(FrameObserver beforeFrame) { g_frameStartObserver = beforeFrame; }

int CSaverApp::RunFrameLoop() {
  SetUpPasswordCheck();

  if (mode != RunMode::Preview) {
    int created = CreateRenderDevice(*this, windows.mainWindow);
    if (created == kDeviceNoDesktopMode) {
      MessageBoxA(windows.mainWindow, "Cant get Desktop DisplayMode.", "Error!", MB_ICONERROR);
      startFailed = true;
      return 0;
    }
    if (created == kDeviceNotCreated) {
      MessageBoxA(windows.mainWindow, "Could not find any compatible Direct3D\ndevices.", "Error!",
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
  if (mode == RunMode::Preview && !windows.mainWindow) return 0;

  SetTimer(windows.mainWindow, kFrameRateTimerId, kFrameRateTimerMs, nullptr);
  quitRequested = false;
  frameClock.lastFrameTick = timeGetTime();
  frameClock.lastFrameTime = static_cast<float>(frameClock.lastFrameTick);

  StartPacing();

  MSG msg{};
  msg.message = WM_NULL;
  while (msg.message != WM_QUIT && !quitRequested) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (mode == RunMode::Preview) {
      // A still picture: nothing to do until the host says something. The wait is bounded:
      // the host destroying the window is sent, not queued, and ends the loop by itself.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleRecheckMs, QS_ALLINPUT);
    } else if (!WaitForNextFrame()) {
      FrameStep();
      NotePacedFrame();
    }
  }
  return 0;
}

double CSaverApp::PacingClockMs() const {
  return static_cast<double>(static_cast<DWORD>(timeGetTime() - frameClock.pacingBaseTick));
}

void CSaverApp::StartPacing() {
  frameClock.pacer = FramePacer{};
  frameClock.pacingTrial = false;
  if (mode == RunMode::Preview) return;
  switch (g_frameRateTarget.kind) {
    case FrameRateTarget::Kind::Unlimited:
      return;  // the clock is not even read: a frame whenever the queue is empty
    case FrameRateTarget::Kind::Fixed: frameClock.pacer.SetTargetFps(g_frameRateTarget.fps); break;
    case FrameRateTarget::Kind::Automatic:
      frameClock.trialRefreshHz = g_swapPacingProbe ? g_swapPacingProbe() : 0.0;
      if (frameClock.trialRefreshHz > 0.0) {
        // The swap says it waits for the display: unpaced frames for a moment show whether it
        // really does.
        frameClock.pacingTrial = true;
        frameClock.trialFrames = 0;
      } else {
        frameClock.pacer.SetTargetFps(kDefaultPacedFps);
      }
      break;
  }
  frameClock.pacingBaseTick = timeGetTime();
}

bool CSaverApp::WaitForNextFrame() {
  if (windows.mainWindow && IsWindowObscured(windows.mainWindow)) {
    // Nothing drawn would be seen. The scene's clock runs on: the next frame drawn is given
    // all the time since the last one.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleRecheckMs, QS_ALLINPUT);
    return true;
  }
  if (frameClock.pacer.TargetFps() <= 0.0) return false;
  const double now = PacingClockMs();
  const double wait = frameClock.pacer.MsUntilDue(now);
  if (wait > 0.0) {
    // Messages wake the wait early; the loop takes them and comes back here.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::ceil(wait)), QS_ALLINPUT);
    return true;
  }
  frameClock.pacer.FrameStarted(now);
  return false;
}

void CSaverApp::NotePacedFrame() {
  if (!frameClock.pacingTrial) return;
  ++frameClock.trialFrames;
  const double spent = PacingClockMs();
  if (spent < kPacingTrialMs) return;
  frameClock.pacingTrial = false;
  frameClock.pacer.SetTargetFps(
      AutomaticTargetFps(frameClock.trialRefreshHz, frameClock.trialFrames * 1000.0 / spent));
}

int CSaverApp::FrameStep() {
  if (!device) return E_FAIL;

  DWORD now = timeGetTime();
  double elapsedMs = static_cast<double>(now) - static_cast<double>(frameClock.lastFrameTick);
  frameClock.lastFrameTick = timeGetTime();
  frameClock.lastFrameTime = static_cast<float>(frameClock.lastFrameTick);
  if (elapsedMs < 0.0) elapsedMs = 0.0;  // the millisecond counter wrapped

  HRESULT hr = device->TestCooperativeLevel();
  if (hr == D3DERR_DEVICELOST) return hr;
  if (hr == D3DERR_DEVICENOTRESET) {
    log.Line("Device was lost.");
    log.Line("Try to restore.");
    ReleaseDefaultPoolObjects();
    device->Reset(&presentParameters);
    SetDeviceStates(device);
    frameClock.framePhase = 1;
    log.Line("Restore state to complete.");
    log.Line("");
    // The next frame starts from a fresh time base: the time spent lost is not passed on.
    frameClock.lastFrameTick = timeGetTime();
    frameClock.lastFrameTime = static_cast<float>(frameClock.lastFrameTick);
    return hr;
  }
  if (FAILED(hr)) return hr;

  if (g_frameStartObserver) g_frameStartObserver(*this);
  UpdateFrame(device, static_cast<float>(elapsedMs));
  RenderFrame(device);
  frameClock.framePhase = 1 - frameClock.framePhase;
  ++frameClock.frameCount;
  if (g_frameObserver) g_frameObserver(*this);
  return 0;
}

int CSaverApp::RequestEnd() {
  if (mode != RunMode::Saver && mode != RunMode::Test) return 0;
  if (password.isWindows9x && mode == RunMode::Saver && password.verifyPassword) {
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
  textureStore.ReleaseAllTextures();
  FreeScene();
  // The pool's buffers go before their device: the pool is the application's, so nothing would
  // be left to release them once the application object is gone.
  bufferPool.Reset();
  if (device) {
    device->Release();
    device = nullptr;
  }
  if (deviceList.d3d) {
    deviceList.d3d->Release();
    deviceList.d3d = nullptr;
  }
  KillTimer(windows.mainWindow, kFrameRateTimerId);
  password.passwordLibrary = nullptr;  // never loaded on this system
  quitRequested = true;
  log.Close();
  return 0;
}
