// The frame loop's waiting: frames at the target rate with the loop waiting for messages in
// between, the scene given the real time between frames; no frame while the window cannot be
// seen, and the time that passed given to the next; a preview that only waits for messages.

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "gfx/render_device.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "shell_test_support.h"

namespace {

class CountingApp : public RecordingApp {
 public:
  int UpdateFrame(IDirect3DDevice8* d, float elapsedMs) override {
    RecordingApp::UpdateFrame(d, elapsedMs);
    if (onFrame) onFrame();
    return 0;
  }
  std::function<void()> onFrame;
};

double g_probedRefreshHz = 0.0;
double ProbedRefresh() { return g_probedRefreshHz; }

class FramePacingTest : public ShellTest {
 protected:
  ~FramePacingTest() override {
    SetFrameRateTarget(FrameRateTarget{});
    SetSwapPacingProbe(nullptr);
  }
  void RunTestMode() {
    host.SetCommandLine("quellorin /t");
    app.CreateSaverWindow(nullptr);
    ASSERT_TRUE(app.canRun);
    app.Run();
  }
  void EndAfter(std::size_t frames, std::function<void()> also = nullptr) {
    app.onFrame = [this, frames, also] {
      if (also) also();
      if (app.elapsed.size() == frames) PostMessageA(app.windows.mainWindow, WM_CLOSE, 0, 0);
    };
  }

  TraceEnvironment trace;
  CountingApp app;
};

TEST_F(FramePacingTest, AFixedTargetSpacesTheFramesAndTheSceneGetsTheRealTime) {
  // The fake clock moves only while the loop waits: every frame's time is the pacer's doing.
  SetFrameRateTarget(FrameRateTarget{FrameRateTarget::Kind::Fixed, 25.0});
  EndAfter(60);
  RunTestMode();
  ASSERT_EQ(app.elapsed.size(), 60u);
  for (std::size_t i = 1; i < app.elapsed.size(); ++i) EXPECT_FLOAT_EQ(app.elapsed[i], 40.0f) << i;
  EXPECT_GT(host.MessageWaits(), 0);
  // Timer 7 counted the frames of a second at that rate.
  EXPECT_EQ(app.frameClock.framesPerSecond, 25);
}

TEST_F(FramePacingTest, ASlowFrameIsFollowedByTheNextSlotNotABurst) {
  SetFrameRateTarget(FrameRateTarget{FrameRateTarget::Kind::Fixed, 20.0});
  EndAfter(8, [this] {
    if (app.elapsed.size() == 4) host.Advance(130);  // the fourth frame takes 130 ms
  });
  RunTestMode();
  ASSERT_EQ(app.elapsed.size(), 8u);
  // Frames on slots of 50 ms: the fourth ran until 130 ms into its slot, so the fifth starts
  // at once (late, in its slot) and the sixth waits for the slot after that.
  EXPECT_FLOAT_EQ(app.elapsed[3], 50.0f);
  EXPECT_FLOAT_EQ(app.elapsed[4], 130.0f);
  EXPECT_FLOAT_EQ(app.elapsed[5], 20.0f);
  EXPECT_FLOAT_EQ(app.elapsed[6], 50.0f);
}

TEST_F(FramePacingTest, TheAutomaticTargetTrustsTheSwapOnlyWhenThePresentsKeptToTheRefresh) {
  struct Case {
    double refreshHz;  // what the back end's probe says
    DWORD frameMs;     // what a frame takes when nothing waits (the swap included)
    float pacedMs;     // the frames' time once the trial second is over
  };
  const Case cases[] = {
      {60.0, 2, 33.0f},   // the swap claims to wait but presents 500 a second: paced to 30
      {60.0, 17, 17.0f},  // the presents keep to the refresh: the swap paces them
      {0.0, 2, 33.0f},    // no claim: paced to 30 from the first frame
  };
  for (const Case& c : cases) {
    FakeOsHost fresh;
    SetOsHost(&fresh);
    CountingApp run;
    g_probedRefreshHz = c.refreshHz;
    SetSwapPacingProbe(ProbedRefresh);
    SetFrameRateTarget(FrameRateTarget{FrameRateTarget::Kind::Automatic, 0.0});
    fresh.SetIdleStep(c.frameMs);
    run.onFrame = [&] {
      if (run.elapsed.size() == 700) PostMessageA(run.windows.mainWindow, WM_CLOSE, 0, 0);
    };
    fresh.SetCommandLine("quellorin /t");
    run.CreateSaverWindow(nullptr);
    ASSERT_TRUE(run.canRun);
    run.Run();
    ASSERT_EQ(run.elapsed.size(), 700u);
    // Thirty frames a second on a millisecond clock whose idle looks cost a frame time each:
    // about 33 ms a frame, and 1000 ms every 30 frames.
    const float last = run.elapsed[690];
    EXPECT_NEAR(last, c.pacedMs, 1.01f + static_cast<float>(c.frameMs))
        << c.refreshHz << " Hz, " << c.frameMs << " ms";
    if (c.pacedMs != static_cast<float>(c.frameMs)) {
      float thirty = 0.0f;
      for (std::size_t i = 670; i < 700; ++i) thirty += run.elapsed[i];
      EXPECT_NEAR(thirty, 1000.0f, 2.0f + static_cast<float>(c.frameMs));
    }
    run.Shutdown();
  }
  SetOsHost(&host);
}

TEST_F(FramePacingTest, UnlimitedDrawsWheneverTheQueueIsEmpty) {
  host.SetIdleStep(7);
  EndAfter(20);
  RunTestMode();
  ASSERT_EQ(app.elapsed.size(), 20u);
  EXPECT_FLOAT_EQ(app.elapsed[10], 7.0f);
  EXPECT_EQ(host.MessageWaits(), 0);
}

TEST_F(FramePacingTest, AnObscuredWindowDrawsNothingAndTheSceneClockRunsOn) {
  SetFrameRateTarget(FrameRateTarget{FrameRateTarget::Kind::Fixed, 50.0});
  DWORD coveredAt = 0;
  std::size_t framesWhileCovered = 0;
  host.SetIdleHook([&] {
    if (coveredAt && host.Now() - coveredAt >= 3000) {
      host.SetObscured(app.windows.mainWindow, false);
      coveredAt = 0;
    }
  });
  EndAfter(10, [&] {
    if (coveredAt) ++framesWhileCovered;
    if (app.elapsed.size() == 3) {
      host.SetObscured(app.windows.mainWindow, true);
      coveredAt = host.Now();
    }
  });
  const int waitsBefore = host.MessageWaits();
  RunTestMode();
  ASSERT_EQ(app.elapsed.size(), 10u);
  EXPECT_EQ(framesWhileCovered, 0u);
  // The first frame after the window shows again is given the three seconds and more.
  EXPECT_GE(app.elapsed[3], 3000.0f);
  EXPECT_LT(app.elapsed[3], 3200.0f);
  EXPECT_FLOAT_EQ(app.elapsed[5], 20.0f);
  // It waited (in steps of at most a tenth of a second), it did not spin.
  EXPECT_GE(host.MessageWaits() - waitsBefore, 30);
  EXPECT_LT(host.MessageWaits() - waitsBefore, 400);
}

TEST_F(FramePacingTest, ThePreviewWaitsForMessagesInsteadOfSpinning) {
  std::vector<unsigned char> bmp = SolidBmp(155, 115, 1, 2, 3);
  host.AddResource("bitmap", kPreviewBitmapId, bmp.data(), bmp.size());
  HWND area = host.AddForeignWindow(152, 112);
  host.SetCommandLine("quellorin /p " + std::to_string(reinterpret_cast<std::uintptr_t>(area)));
  app.CreateSaverWindow(nullptr);
  ASSERT_EQ(app.mode, RunMode::Preview);
  // The clock stands still unless the loop waits: a spinning loop would never see the end.
  int emptyPeeks = 0;
  host.SetIdleHook([&] { ++emptyPeeks; });
  host.Script(host.Now() + 10000, app.windows.mainWindow, WM_DESTROY);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(IsWindow(app.windows.mainWindow));
  // Ten seconds: a look at the queue every tenth of a second at most, not a spin.
  EXPECT_LE(emptyPeeks, 120);
  EXPECT_GT(host.MessageWaits(), 0);
  EXPECT_TRUE(app.elapsed.empty());
}

}  // namespace
