#pragma once
// The application framework: the windows, settings, device list, rendering device, event log
// and frame loop of one run, and the fixed set of virtual operations the scene supplies.
// Exactly one instance exists; its constructor makes it the one the window procedure reaches.

#include <cstdint>

#include "gfx/buffer_pool.h"
#include "gfx/device_list.h"
#include "gfx/overlay.h"
#include "gfx/render_device.h"
#include "gfx/texture_store.h"
#include "log/event_log.h"
#include "platform/d3d8/d3d8.h"
#include "platform/os/win_api.h"
#include "shell/app_graphics.h"
#include "shell/frame_pacer.h"
#include "shell/monitor_table.h"
#include "shell/run_mode.h"
#include "shell/saver_settings.h"

constexpr UINT_PTR kPreviewWaitTimerId = 1;
constexpr UINT kPreviewWaitMs = 500;
constexpr UINT_PTR kFrameRateTimerId = 7;
constexpr UINT kFrameRateTimerMs = 1000;
constexpr int kMouseMoveBudget = 30;
constexpr int kPreviewBitmapId = 432;
constexpr int kSaverIconId = 224;
constexpr int kConfigurationDialogId = 2003;
constexpr const char* kSaverWindowClass = "Quellorin SS";
constexpr const char* kSaverWindowTitle = "Quellorin SS";
constexpr const char* kConfigurationTitle = "Quellorin Configuration";

using VerifyPasswordFunction = BOOL (*)(HWND);

// The run's windows: the host's (a preview's parent), the saver's own, and the preview's wait
// and picture.
struct SaverWindows {
  HINSTANCE instance = nullptr;
  HWND hostWindow = nullptr;
  HWND mainWindow = nullptr;
  bool previewWait = false;
  HBITMAP previewBitmap = nullptr;
};

// The frame loop's clock: the frames counted, the last frame's reading and the pacing.
struct FrameClock {
  int framePhase = 1;
  int frameCount = 0;
  int framesPerSecond = 0;
  float lastFrameTime = 0.0f;
  // The same reading as a whole number: the frame's elapsed time is computed from it, since a
  // float holds whole milliseconds only up to 2^24 (4.6 hours of clock).
  DWORD lastFrameTick = 0;
  FramePacer pacer;
  // The automatic target's check: frames counted since the trial began, at that time.
  bool pacingTrial = false;
  double trialRefreshHz = 0.0;
  int trialFrames = 0;
  DWORD pacingBaseTick = 0;  // the pacing clock counts from here (wrap-safe)
};

// The password check on ending: the library that holds it, and its entry point once found.
struct PasswordCheck {
  HMODULE passwordLibrary = nullptr;
  bool isWindows9x = false;
  VerifyPasswordFunction verifyPassword = nullptr;
};

// The device's creation calls back into the application for the states and the loading screen.
class CSaverApp : public DeviceStartHooks {
 public:
  CSaverApp();
  virtual ~CSaverApp();
  CSaverApp(const CSaverApp&) = delete;
  CSaverApp& operator=(const CSaverApp&) = delete;

  // The virtual slots, in order.
  virtual void SetDefaults();                   // 1
  virtual void ReadExtraSettings();             // 2
  virtual bool WriteExtraSettings();            // false when not stored                       // 3
  virtual void ResetExtraSettings();            // 4
  virtual void InitExtraControls(HWND dialog);  // 5
  virtual int OnExtraCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);         // 6
  virtual LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // 7
  virtual void InitSound();                                                                    // 8
  virtual void FreeSound();                                                                    // 9
  virtual HRESULT QueryShaderCaps();                                                           // 10
  int SetDeviceStates(IDirect3DDevice8* device) override;                                      // 11
  int ShowLoadingScreen(IDirect3DDevice8* device) override;                                    // 12
  virtual int LoadScene(IDirect3DDevice8* device);                                             // 13
  virtual int FinishLoading(IDirect3DDevice8* device);                                         // 14
  virtual int UpdateFrame(IDirect3DDevice8* device, float elapsedMs);                          // 15
  virtual int RenderFrame(IDirect3DDevice8* device);                                           // 16
  virtual int FreeScene();                                                                     // 17
  // Not one of the slots: called just before a device reset, which a strict driver refuses
  // while objects of the default pool live; SetDeviceStates makes them again after it.
  virtual void ReleaseDefaultPoolObjects();

  // Start-up and run modes.
  void CreateSaverWindow(HINSTANCE instanceHandle);
  int Run();
  int CreateSaverWindows();
  RunMode ParseCommandLine(const char* commandLine);

  // Frame loop and ending.
  int RunFrameLoop();
  int FrameStep();
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  int RequestEnd();
  int Shutdown();
  // Between frames: waits for a message until the next frame is due (or while the window shows
  // nothing). False when it did not wait and a frame may be drawn now.
  bool WaitForNextFrame();
  void StartPacing();
  void NotePacedFrame();
  double PacingClockMs() const;

  // Password, monitors.
  void SetUpPasswordCheck();
  bool AskPassword();
  void ChangeSaverPassword();
  void EnumerateMonitors();

  // Start-up state.
  bool quitRequested = false;
  bool canRun = false;
  // A message box said the run could not start (no Direct3D, no device): the process ends with
  // status 1.
  bool startFailed = false;
  RunMode mode = RunMode::Configure;
  SaverWindows windows;

  MonitorRecord monitors[kMaxMonitors] = {};
  int monitorCount = 0;

  PasswordCheck password;

  SaverSettings settings;
  bool sfxAvailable = true;

  CDeviceList deviceList;
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS presentParameters{};
  // The device's textures and buffers, attached to it when it is made. Shutdown releases the
  // textures before the device; the pool's managed buffers stay until a Reset (a run never
  // resets it: they end with the process).
  TextureStore textureStore;
  BufferPool bufferPool;
  OverlayState overlay;

  FrameClock frameClock;
  int mouseMoveBudget = kMouseMoveBudget;
  bool logEnabled = false;
  CEventLog log;

 private:
  void PaintPreview(HWND window);
};

// The application object the window procedure forwards to (the most recently constructed one).
CSaverApp* TheSaverApp();

// The window procedure of class "Quellorin SS".
LRESULT SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Called around every frame that is drawn: before its update and after its render (the
// headless run counts, times and saves frames with them).
using FrameObserver = void (*)(CSaverApp& app);
void SetFrameObserver(FrameObserver afterFrame);
void SetFrameStartObserver(FrameObserver beforeFrame);

// How often the frame loop presents. Unlimited (the default, what headless runs and tests
// keep): a frame whenever the message queue is empty. A fixed rate: at most that many frames a
// second, the loop waiting for messages in between. Automatic: the display's refresh where the
// presents really wait for it, else kDefaultPacedFps.
struct FrameRateTarget {
  enum class Kind { Unlimited, Fixed, Automatic };
  Kind kind = Kind::Unlimited;
  double fps = 0.0;  // for Fixed
};
void SetFrameRateTarget(const FrameRateTarget& target);
// The display's refresh rate in Hz when the back end's presents claim to wait for it (a swap
// interval that took and a renderer that honours it), else 0. The automatic target checks the
// claim against the rate the presents are measured at.
using SwapPacingProbe = double (*)();
void SetSwapPacingProbe(SwapPacingProbe probe);

// The configuration dialog is shown by the dialog module; until one is installed, Configure
// mode has nothing to show and ends quietly.
using ConfigurationDialogRunner = int (*)(CSaverApp& app, HINSTANCE instance, int dialogId,
                                          HWND owner);
void SetConfigurationDialogRunner(ConfigurationDialogRunner runner);
