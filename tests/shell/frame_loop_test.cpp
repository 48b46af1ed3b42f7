/*
 * Drives the frame loop against a fake host clock and a traced Direct3D 8 device, from single
 * FrameStep calls up to whole runs. Tests that step by hand call StartTestMode before
 * CreateDevice, because the device is made on the main window; tests that call Run leave the
 * device to it. They set the clock with host.SetTime or host.SetIdleStep, then read the frame
 * times collected in app.elapsed, the stages named in app.calls and the device calls in
 * trace.Log().
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "gfx/render_device.h"
#include "math/vertex_types.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "shell_test_support.h"

namespace {

// An application that also notes, at each slot, how far the device's call log had got.
class TracedApp : public RecordingApp {
 public:
  explicit TracedApp(TraceEnvironment& t) : trace(t) {}
  // The base class runs first, so a ramp set inside FreeSound itself would be counted too.
  void FreeSound() override {
    RecordingApp::FreeSound();
    gammaSetsAtFreeSound = trace.Log().Count("SetGammaRamp");
  }
  int FreeScene() override {
    RecordingApp::FreeScene();
    gammaSetsAtFreeScene = trace.Log().Count("SetGammaRamp");
    deviceAliveAtFreeScene = device != nullptr;
    return 0;
  }
  // onFrame runs after the base class has recorded the frame, so app.elapsed.size() already
  // includes the current frame when a test reads it there.
  int UpdateFrame(IDirect3DDevice8* d, float elapsedMs) override {
    RecordingApp::UpdateFrame(d, elapsedMs);
    if (onFrame) onFrame();
    return 0;
  }
  TraceEnvironment& trace;
  // Starting at 99 instead of 0 keeps a hook that never ran from looking like one that ran before
  // any ramp was set.
  std::size_t gammaSetsAtFreeSound = 99, gammaSetsAtFreeScene = 99;
  bool deviceAliveAtFreeScene = false;
  std::function<void()> onFrame;
};

class FrameLoopTest : public ShellTest {
 protected:
  // A failed ASSERT returns only from this helper; the calling test carries on.
  void StartTestMode() {
    host.SetCommandLine("quellorin /t");
    app.CreateSaverWindow(nullptr);
    ASSERT_TRUE(app.canRun);
    ASSERT_NE(app.windows.mainWindow, nullptr);
  }
  void CreateDevice() {
    ASSERT_EQ(CreateRenderDevice(app, app.windows.mainWindow), 0);
    ASSERT_NE(app.device, nullptr);
  }

  // Declared before app, which keeps a reference to it: members are built in this order and
  // destroyed in reverse, so the trace outlives the application.
  TraceEnvironment trace;
  TracedApp app{trace};
};

TEST_F(FrameLoopTest, WithoutADeviceNoFrameIsDrawn) {
  EXPECT_EQ(app.FrameStep(), E_FAIL);
  EXPECT_TRUE(app.elapsed.empty());
}

TEST_F(FrameLoopTest, ElapsedTimeIsTheClockDifferenceWrapGivesZeroAndNothingClampsIt) {
  StartTestMode();
  CreateDevice();
  struct Step {
    DWORD last, now;
    float expected;
  };
  // The third step would be 32 ms in unsigned arithmetic, but a clock that reads lower than the
  // last tick must give 0. The fourth shows that the subtraction is done on integers: near
  // 50000000 a float can only hold multiples of 4, so converting first would lose the 1 ms.
  for (Step s :
       {Step{1000, 1033, 33.0f}, Step{0, 100000, 100000.0f}, Step{0xFFFFFFF0u, 0x10u, 0.0f},
        Step{50000000, 50000001, 1.0f}, Step{0xFFFFFF00u, 0xFFFFFFFFu, 255.0f}}) {
    app.elapsed.clear();
    app.frameClock.lastFrameTick = s.last;
    host.SetTime(s.now);
    EXPECT_EQ(app.FrameStep(), 0);
    ASSERT_EQ(app.elapsed.size(), 1u);
    EXPECT_FLOAT_EQ(app.elapsed[0], s.expected) << s.last << " -> " << s.now;
    // The base moves to the new time even after a wrap, so only the one frame gets 0.
    EXPECT_EQ(app.frameClock.lastFrameTick, s.now);
  }
}

TEST_F(FrameLoopTest, FramesFlipThePhaseAndCount) {
  StartTestMode();
  CreateDevice();
  app.frameClock.framePhase = 1;
  app.frameClock.frameCount = 0;
  app.FrameStep();
  EXPECT_EQ(app.frameClock.framePhase, 0);
  app.FrameStep();
  EXPECT_EQ(app.frameClock.framePhase, 1);
  // Two steps bring the phase back to where it began, while the count keeps growing.
  EXPECT_EQ(app.frameClock.frameCount, 2);
}

TEST_F(FrameLoopTest, TimeSpentInARefusedPasswordBoxIsNotPassedOn) {
  StartTestMode();
  CreateDevice();
  app.password.verifyPassword = [](HWND) -> BOOL { return FALSE; };
  // If AskPassword left this tick alone, the next frame would be given 61020 - 1000 = 60020 ms.
  // The expected 20 ms means that the base moved to 61000, when the box was answered.
  app.frameClock.lastFrameTick = 1000;  // the last frame; the box is answered a minute later
  host.SetTime(61000);
  ASSERT_FALSE(app.AskPassword());
  host.SetTime(61020);
  EXPECT_EQ(app.FrameStep(), 0);
  ASSERT_EQ(app.elapsed.size(), 1u);
  EXPECT_FLOAT_EQ(app.elapsed[0], 20.0f);
}

TEST_F(FrameLoopTest, LostDeviceIsWaitedOutThenResetWithAFreshTimeBase) {
  // mkstemp writes the chosen name over the X characters, so this must be a writable array. The
  // descriptor is closed at once because app.log opens the file by its path.
  char logPath[] = "/tmp/framelogXXXXXX";
  int fd = mkstemp(logPath);
  ASSERT_GE(fd, 0);
  close(fd);
  StartTestMode();
  CreateDevice();
  app.log.enabled = true;
  app.log.Open(logPath);
  TraceDevice* device = trace.Device();

  host.SetTime(1000);
  app.frameClock.lastFrameTick = 1000;
  device->LoseDevice();
  host.SetTime(1500);
  // While the device is lost and cannot be reset yet, a step reports that and neither draws nor
  // tries a Reset.
  EXPECT_EQ(app.FrameStep(), D3DERR_DEVICELOST);
  EXPECT_TRUE(app.elapsed.empty());
  EXPECT_EQ(trace.Log().Count("Reset"), 0u);

  device->AllowReset();
  host.SetTime(9000);
  app.frameClock.framePhase = 0;
  app.calls.clear();
  // The step that resets the device still returns D3DERR_DEVICENOTRESET although the Reset was
  // made. It sets the device states again and flips the phase from 0 to 1, but draws nothing;
  // drawing resumes with the next step.
  EXPECT_EQ(app.FrameStep(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(trace.Log().Count("Reset"), 1u);
  EXPECT_EQ(app.calls, std::vector<std::string>{"SetDeviceStates"});
  EXPECT_EQ(app.frameClock.framePhase, 1);
  EXPECT_TRUE(app.elapsed.empty());

  // The resetting step took 9000 as the new time base, so this frame gets 9020 - 9000.
  host.SetTime(9020);
  EXPECT_EQ(app.FrameStep(), 0);
  ASSERT_EQ(app.elapsed.size(), 1u);
  EXPECT_FLOAT_EQ(app.elapsed[0], 20.0f);  // not the 8 seconds spent lost

  app.log.Close();
  // Binary mode keeps the \r\n pairs that the search below looks for.
  std::ifstream in(logPath, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Device was lost.\r\nTry to restore.\r\nRestore state to complete.\r\n\r\n"),
            std::string::npos);
  std::remove(logPath);
}

TEST_F(FrameLoopTest, ShutdownRunsInOrderAndReleasesEverything) {
  StartTestMode();
  CreateDevice();
  // Set by hand because this test does not go through Run; ending must remove it.
  SetTimer(app.windows.mainWindow, kFrameRateTimerId, kFrameRateTimerMs, nullptr);
  // Buffers of the application's pool, as a scene leaves them: Shutdown releases them too.
  std::int32_t vertices = -1, indices = -1;
  app.bufferPool.CreateVB(vertices, kScreenVertexFormat, 4);
  app.bufferPool.CreateIB(indices, 6);
  ASSERT_GE(trace.LiveCount(), 4u) << ::testing::PrintToString(trace.LiveObjects());
  std::size_t gammaBefore = trace.Log().Count("SetGammaRamp");
  // Drops the stages recorded during start-up, so that only those of the ending are compared.
  app.calls.clear();
  EXPECT_EQ(app.RequestEnd(), 1);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"FreeSound", "FreeScene"}));
  EXPECT_EQ(app.gammaSetsAtFreeSound, gammaBefore);  // sound stops before the ramp
  EXPECT_EQ(app.gammaSetsAtFreeScene,
            gammaBefore + 1);               // the ramp is restored before the scene goes
  EXPECT_TRUE(app.deviceAliveAtFreeScene);  // the device goes after the scene
  std::vector<TraceCall> ramps = trace.Log().Named("SetGammaRamp");
  ASSERT_FALSE(ramps.empty());
  EXPECT_EQ(ramps.back().Arg(0), D3DSGR_CALIBRATE);
  EXPECT_EQ(app.device, nullptr);
  EXPECT_EQ(app.deviceList.d3d, nullptr);
  EXPECT_EQ(trace.LiveCount(), 0u) << ::testing::PrintToString(trace.LiveObjects());
  EXPECT_FALSE(host.HasTimer(app.windows.mainWindow, kFrameRateTimerId));
  EXPECT_TRUE(app.quitRequested);
}

TEST_F(FrameLoopTest, TestModeRunLoadsInOrderCountsFramesPerSecondAndEndsOnSuspend) {
  host.SetIdleStep(10);
  app.onFrame = [&] {
    // Equality posts the message once, during frame 150. The total staying at 150 shows that the
    // suspend is handled before another frame is drawn. At 10 ms each the frames last about 1.5 s,
    // enough for one full count of the one-second timer and not for a second.
    if (app.elapsed.size() == 150)
      PostMessageA(app.windows.mainWindow, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  };
  StartTestMode();
  app.calls.clear();
  EXPECT_EQ(app.Run(), 0);
  std::vector<std::string> expected = {"SetDeviceStates", "LoadScene", "FinishLoading",
                                       "InitSound",       "FreeSound", "FreeScene"};
  EXPECT_EQ(app.calls, expected);
  EXPECT_EQ(app.elapsed.size(), 150u);
  // 10 ms per frame: timer 7 saw exactly 100 frames in its first second.
  EXPECT_EQ(app.frameClock.framesPerSecond, 100);
  EXPECT_FLOAT_EQ(app.elapsed[5], 10.0f);
  // The settings copied back from the chosen mode; the window is gone after the run.
  EXPECT_EQ(app.settings.Width, 800);
  EXPECT_EQ(app.settings.BitCount, 32);
  EXPECT_FALSE(IsWindow(app.windows.mainWindow));
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(FrameLoopTest, DeviceThatCannotBeCreatedEndsTheRunWithABox) {
  StartTestMode();
  // Set far above the number of attempts, so that no fallback mode succeeds either.
  trace.Config().createDeviceFailures = 1000;
  app.calls.clear();
  app.Run();
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, "Could not find any compatible Direct3D\ndevices.");
  EXPECT_EQ(host.Boxes()[0].caption, "Error!");
  EXPECT_EQ(host.Boxes()[0].type, MB_ICONERROR);
  EXPECT_EQ(host.Boxes()[0].owner, app.windows.mainWindow);
  EXPECT_TRUE(app.calls.empty());  // nothing loaded
  EXPECT_TRUE(app.startFailed);    // the process ends with status 1
}

TEST_F(FrameLoopTest, CloseEndsTheLoopWithoutShutdown) {
  host.SetIdleStep(10);
  app.onFrame = [&] {
    if (app.elapsed.size() == 3) PostMessageA(app.windows.mainWindow, WM_CLOSE, 0, 0);
  };
  StartTestMode();
  app.calls.clear();
  app.Run();
  EXPECT_EQ(app.elapsed.size(), 3u);
  EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "FreeSound"), 0);
  EXPECT_NE(app.device, nullptr);  // left to the process exit
  // The test process lives on, so the device that the loop left behind is released by hand.
  app.Shutdown();
}

}  // namespace
