/*
 * Calls CreateRenderDevice on a recording device and checks what it asks of Direct3D and what it
 * leaves in the application. A test first shapes the adapter through trace.Config(), then
 * enumerates, picks a mode or the desktop branch with UseDesktopSettings, and creates the device.
 * The results are read from the logged CreateDevice calls and from the stored present parameters.
 * Besides the normal path, the cases cover the software fallback, both failure codes and the
 * choice of vertex processing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "saver_fixture.h"

namespace {

using gfx_test::SaverFixture;

class RenderDeviceTest : public SaverFixture {
 protected:
  // Comes after the changes to trace.Config(), so that enumeration sees them. A failed ASSERT here
  // leaves only this helper; the calling test carries on.
  void Enumerate() { ASSERT_EQ(app->deviceList.EnumerateDevices(), 0); }
  // The CreateDevice calls' back-buffer arguments: width, height, format, count, multisample,
  // swap effect, windowed, auto depth, depth format.
  std::vector<TraceCall> Creations() { return trace.Log().Named("CreateDevice"); }
};

TEST_F(RenderDeviceTest, ModeBranchUsesTheChosenModeAndHardwareProcessing) {
  Enumerate();
  // 32 bits and 2 samples lead to the X8R8G8B8 format and the multisample value 2 expected below.
  app->deviceList.SelectDisplayMode(800, 600, 32, 2);
  app->settings.UseDesktopSettings = FALSE;
  app->settings.GmCntrl = 150;
  ASSERT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceCreated);
  ASSERT_NE(app->device, nullptr);

  const auto made = Creations();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].Arg(0), 0u);
  EXPECT_EQ(made[0].Arg(1), static_cast<DWORD>(D3DDEVTYPE_HAL));
  // The window handle is compared at pointer width.
  EXPECT_EQ(made[0].args[2], reinterpret_cast<std::uintptr_t>(app->windows.mainWindow));
  EXPECT_EQ(made[0].Arg(3), D3DCREATE_HARDWARE_VERTEXPROCESSING);
  const std::vector<DWORD> expected = {800, 600, D3DFMT_X8R8G8B8, 1, 2, 1, 0, 1, D3DFMT_D32};
  // The first four arguments are adapter, device type, window and behaviour flags. The present
  // parameters follow, so expected[i] is argument 4 + i and the depth format is argument 12.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(made[0].Arg(4 + i), expected[i]) << i;

  const D3DPRESENT_PARAMETERS& pp = app->presentParameters;
  EXPECT_EQ(pp.BackBufferWidth, 800u);
  EXPECT_EQ(pp.hDeviceWindow, nullptr);
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(pp.Flags, 0u);

  // Gamma: read, then overwritten with the setting's ramp.
  const std::size_t get = trace.Log().Find("GetGammaRamp");
  const std::size_t set = trace.Log().Find("SetGammaRamp");
  // The order check below means something only if both calls were found.
  ASSERT_NE(get, TraceLog::npos);
  ASSERT_NE(set, TraceLog::npos);
  EXPECT_LT(get, set);
  EXPECT_EQ(Device()->GammaFlags(), D3DSGR_CALIBRATE);
  EXPECT_EQ(Device()->GammaRamp().green[0], 19200);
  EXPECT_EQ(Device()->GammaRamp().blue[255], 65355);

  // The texture store and the buffer pool know the device; the loading screen was presented.
  EXPECT_EQ(app->textureStore.device, app->device);
  EXPECT_EQ(app->bufferPool.device, app->device);
  EXPECT_EQ(app->bufferPool.viewport.Width, 800u);
  // One successful creation presents the loading screen twice.
  EXPECT_EQ(Device()->PresentCount(), 2);
  EXPECT_GE(app->overlay.overlayQuad, 0);
}

TEST_F(RenderDeviceTest, TwentyFourBitDesktopGivesR5G6B5AtTheClientSize) {
  // The desktop is deliberately larger than the 600 x 400 window and has a 24-bit format. The test
  // can therefore tell that the size comes from the client area and that the format is replaced
  // instead of copied.
  trace.Config().adapters[0].desktopMode = {1280, 1024, 60, D3DFMT_R8G8B8};
  Enumerate();
  app->settings.UseDesktopSettings = TRUE;
  ASSERT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceCreated);
  const auto made = Creations();
  ASSERT_EQ(made.size(), 1u);
  RECT client{};
  GetClientRect(app->windows.mainWindow, &client);
  EXPECT_EQ(made[0].Arg(4), static_cast<DWORD>(client.right - client.left));
  EXPECT_EQ(made[0].Arg(5), static_cast<DWORD>(client.bottom - client.top));
  EXPECT_EQ(made[0].Arg(4), 600u);
  EXPECT_EQ(made[0].Arg(5), 400u);
  EXPECT_EQ(made[0].Arg(6), static_cast<DWORD>(D3DFMT_R5G6B5));
  EXPECT_EQ(made[0].Arg(10), 0u);  // full-screen even in a test window
  // The texture store judges formats against the back buffer's.
  EXPECT_EQ(trace.Log().Named("CheckDeviceFormat").back().Arg(2),
            static_cast<DWORD>(D3DFMT_R5G6B5));
}

TEST_F(RenderDeviceTest, ChecksAgainstTheBackBufferDropMultisampleAndDepth) {
  trace.Config().adapters[0].desktopMode = {1024, 768, 60, D3DFMT_A1R5G5B5};
  // Refuses 4 samples and D32 only against the desktop's format. The same checks pass for the
  // 32-bit mode, so enumeration still offers both and they have to be dropped later, when the
  // device is created for the desktop.
  trace.Config().failWhen = [](const TraceCall& c) -> HRESULT {
    // Argument 2 is a surface or adapter format only in the two checks named below, so the result
    // is used only together with the call's name.
    const bool desktop = c.Arg(2) == D3DFMT_A1R5G5B5;
    if (c.name == "CheckDeviceMultiSampleType" && desktop && c.Arg(4) == 4) {
      return D3DERR_NOTAVAILABLE;
    }
    if (c.name == "CheckDepthStencilMatch" && desktop && c.Arg(4) == D3DFMT_D32) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  };
  Enumerate();
  app->deviceList.SelectDisplayMode(800, 600, 32, 4);
  // Makes sure the chosen mode really had 4 samples; otherwise finding none in the CreateDevice
  // call would prove nothing.
  ASSERT_EQ(app->deviceList.chosen.multiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  app->settings.UseDesktopSettings = TRUE;
  ASSERT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceCreated);
  const auto made = Creations();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].Arg(8), 0u);                               // multisample dropped
  EXPECT_EQ(made[0].Arg(12), static_cast<DWORD>(D3DFMT_D16));  // depth re-checked
  EXPECT_EQ(app->presentParameters.MultiSampleType, D3DMULTISAMPLE_NONE);
}

TEST_F(RenderDeviceTest, RefusedDeviceStartsInSafeMode) {
  // Only the first CreateDevice call fails, so the second attempt, with the fallback settings,
  // succeeds.
  trace.Config().createDeviceFailures = 1;
  Enumerate();
  app->deviceList.SelectDisplayMode(1280, 1024, 32, 2);
  app->settings.UseDesktopSettings = FALSE;
  ASSERT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceCreated);
  const auto made = Creations();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[1].Arg(3), D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  // Same order as the present parameters: 640 x 480, R5G6B5, one back buffer, no multisampling,
  // full screen, D16 depth. Nothing of the chosen 1280 x 1024 mode remains.
  const std::vector<DWORD> safe = {640, 480, D3DFMT_R5G6B5, 1, 0, 1, 0, 1, D3DFMT_D16};
  for (std::size_t i = 0; i < safe.size(); ++i) EXPECT_EQ(made[1].Arg(4 + i), safe[i]) << i;
  // What was used is what later Resets use.
  EXPECT_EQ(app->presentParameters.BackBufferWidth, 640u);
  EXPECT_EQ(app->presentParameters.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(Device()->PresentParameters().BackBufferHeight, 480u);
}

TEST_F(RenderDeviceTest, NoDeviceAtAllReturnsTwo) {
  // Two failures use up both the normal and the fallback attempt.
  trace.Config().createDeviceFailures = 2;
  Enumerate();
  EXPECT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceNotCreated);
  EXPECT_EQ(app->device, nullptr);
  // After a failure the texture store has not been given a device and the gamma ramp has not been
  // set.
  EXPECT_EQ(app->textureStore.device, nullptr);
  EXPECT_EQ(trace.Log().Count("SetGammaRamp"), 0u);
}

TEST_F(RenderDeviceTest, UnreadableDesktopModeMattersOnlyForTheDesktopBranch) {
  trace.Config().adapters[0].desktopModeFails = true;
  Enumerate();
  app->settings.UseDesktopSettings = TRUE;
  EXPECT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceNoDesktopMode);
  // The desktop branch gives up before it asks for a device, since it has no format to build the
  // back buffer from.
  EXPECT_EQ(trace.Log().Count("CreateDevice"), 0u);
  // The same application then succeeds in the mode branch, so the earlier failure leaves nothing
  // behind that blocks another try.
  app->settings.UseDesktopSettings = FALSE;
  EXPECT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceCreated);
}

struct ProcessingCase {
  DWORD devCaps;
  DWORD shaderVersion;
  DWORD expected;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class VertexProcessingTest : public RenderDeviceTest,
                             public ::testing::WithParamInterface<ProcessingCase> {};

TEST_P(VertexProcessingTest, ChosenByCapsBit0x40AndShaderVersion) {
  const ProcessingCase c = GetParam();
  trace.Config().adapters[0].caps.DevCaps = c.devCaps;
  trace.Config().adapters[0].caps.VertexShaderVersion = c.shaderVersion;
  Enumerate();
  app->settings.UseDesktopSettings = FALSE;
  ASSERT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceCreated);
  // The first attempt is the one that shows the choice, as the fallback attempt asks for software
  // processing in any case.
  EXPECT_EQ(Creations()[0].Arg(3), c.expected);
}

// Hardware processing needs both conditions: bit 0x40 and a shader version of at least 1.0, which
// is 0x0100 in the low word. The third case lacks the version and the last lacks the bit, so both
// get software.
INSTANTIATE_TEST_SUITE_P(
    Caps, VertexProcessingTest,
    ::testing::Values(ProcessingCase{0x40, 0xFFFE0100u, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                      ProcessingCase{0x40, 0xFFFE0101u, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                      ProcessingCase{0x40, 0xFFFE0000u, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                      // Hardware transform and lighting (0x10000) alone does not count.
                      ProcessingCase{0x10000, 0xFFFE0101u, D3DCREATE_SOFTWARE_VERTEXPROCESSING}),
    [](const ::testing::TestParamInfo<ProcessingCase>& info) {
      // Both values go into the name because 0x40 occurs three times and test names must be
      // unique. The mask keeps the version's low word, so the first case is called
      // Caps40_Shader100.
      char name[48];
      std::snprintf(name, sizeof name, "Caps%lX_Shader%lX",
                    static_cast<unsigned long>(info.param.devCaps),
                    static_cast<unsigned long>(info.param.shaderVersion & 0xFFFF));
      return std::string(name);
    });

}  // namespace
