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
  return static_cast<double>(static_cast<DWORD>(timeGetTime() - pacingBaseTick));
}

void CSaverApp::StartPacing() {
  pacer = FramePacer{};
  pacingTrial = false;
  if (mode == RunMode::Preview) return;
  switch (g_frameRateTarget.kind) {
    case FrameRateTarget::Kind::Unlimited:
      return;  // the clock is not even read: a frame whenever the queue is empty
    case FrameRateTarget::Kind::Fixed:
      pacer.SetTargetFps(g_frameRateTarget.fps);
      break;
    case FrameRateTarget::Kind::Automatic:
      trialRefreshHz = g_swapPacingProbe ? g_swapPacingProbe() : 0.0;
      if (trialRefreshHz > 0.0) {
        // The swap says it waits for the display: unpaced frames for a moment show whether it
        // really does.
        pacingTrial = true;
        trialFrames = 0;
      } else {
        pacer.SetTargetFps(kDefaultPacedFps);
      }
      break;
  }
  pacingBaseTick = timeGetTime();
}

bool CSaverApp::WaitForNextFrame() {
  if (mainWindow && IsWindowObscured(mainWindow)) {
    // Nothing drawn would be seen. The scene's clock runs on: the next frame drawn is given
    // all the time since the last one.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleRecheckMs, QS_ALLINPUT);
    return true;
  }
  if (pacer.TargetFps() <= 0.0) return false;
  const double now = PacingClockMs();
  const double wait = pacer.MsUntilDue(now);
  if (wait > 0.0) {
    // Messages wake the wait early; the loop takes them and comes back here.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::ceil(wait)), QS_ALLINPUT);
    return true;
  }
  pacer.FrameStarted(now);
  return false;
}

void CSaverApp::NotePacedFrame() {
  if (!pacingTrial) return;
  ++trialFrames;
  const double spent = PacingClockMs();
  if (spent < kPacingTrialMs) return;
  pacingTrial = false;
  pacer.SetTargetFps(AutomaticTargetFps(trialRefreshHz, trialFrames * 1000.0 / spent));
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
