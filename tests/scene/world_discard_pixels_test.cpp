// The GL back end's discard of fragments that cannot change the target, on the generated
// world: a seeded run draws the same bytes with it as without it, over frames that show the
// spray, the terrain's blended layers and the grass.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/texture_store.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/embedded_resources.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "scene/billboards.h"
#include "scene/buffer_pool.h"
#include "scene/nature_saver.h"
#include "scene/scene_frame_state.h"
#include "shell/saver_entry.h"

namespace {

constexpr UINT kWidth = 160, kHeight = 120;
using Image = std::vector<std::uint8_t>;  // RGBA rows, top first

// One seeded run of the world on its own device: the frames presented every `every` updates.
std::vector<Image> SeededRun(bool discard, int updates, int every, bool* ran) {
  std::vector<Image> frames;
  *ran = false;
  FakeOsHost host;
  SYSTEMTIME noon{};
  noon.wYear = 2026;
  noon.wMonth = 1;
  noon.wDay = 1;
  noon.wHour = 12;
  host.SetLocalTime(noon);
  // What the previous run left in the scene's program-wide state.
  g_windPhase = 0.0f;
  g_billboardFillCounter = 0;
  if (const EmbeddedResource* pack = FindEmbeddedResource("MEDIADATA", 453))
    host.AddResource("MEDIADATA", 453, pack->data, pack->size);
  SetOsHost(&host);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Image presented;
  GlBackendOptions options;
  options.headless = true;
  options.vsync = false;
  options.discardNoOpFragments = discard;
  options.windowOf = [](HWND) { return static_cast<SDL_Window*>(nullptr); };
  options.presentObserver = [&presented](const GlPresentedFrame& frame) { presented = frame.ReadRgba(); };
  IDirect3D8* d3d = CreateGlDirect3D(options);
  IDirect3DDevice8* device = nullptr;
  auto saver = std::make_unique<CNatureSaver>();
  if (d3d) {
    saver->SetDefaults();
    saver->settings = kDefaultSettings;
    d3d->AddRef();  // the list's own reference; the test keeps its own
    saver->deviceList.d3d = d3d;
    D3DPRESENT_PARAMETERS& p = saver->presentParameters;
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D32;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
  }
  if (device) {
    saver->device = device;
    g_bufferPool.AttachDevice(device);
    InitTextureStore(d3d, device, D3DFMT_X8R8G8B8, nullptr);
    saver->SetDeviceStates(device);
    saver->ShowLoadingScreen(device);
    LoadDigitTextures(*saver, device);
    SetFixedRandomSeed(11);
    saver->LoadScene(device);
    ClearFixedRandomSeed();
    if (saver->director.playlist.count >= 2) {
      *ran = true;
      for (int i = 1; i <= updates; ++i) {
        saver->UpdateFrame(device, 100.0f);
        saver->RenderFrame(device);
        if (i % every == 0) frames.push_back(presented);
      }
    }
    saver->FreeScene();
  }
  ReleaseAllTextures();
  g_textureStore.Reset();
  g_bufferPool.Reset();
  saver.reset();
  if (device) device->Release();
  if (d3d) d3d->Release();
  SetOsHost(nullptr);
  return frames;
}

TEST(WorldDiscardPixels, ASeededRunDrawsTheSameBytesWithAndWithoutTheDiscard) {
  bool ranWith = false, ranWithout = false;
  // Four simulated minutes, a frame kept every 12 s: several shots, the spray among them.
  const std::vector<Image> with = SeededRun(true, 2400, 120, &ranWith);
  const std::vector<Image> without = SeededRun(false, 2400, 120, &ranWithout);
  if (!ranWith || !ranWithout) GTEST_SKIP() << "no OpenGL 3.3 core context or no generated world";
  ASSERT_EQ(with.size(), without.size());
  ASSERT_EQ(with.size(), 20u);
  for (std::size_t i = 0; i < with.size(); ++i) {
    ASSERT_EQ(with[i].size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::size_t differing = 0;
    for (std::size_t b = 0; b < with[i].size(); ++b) differing += with[i][b] != without[i][b];
    EXPECT_EQ(differing, 0u) << "frame " << i;
  }
  // The frames are of the world, not blank: they differ from one another.
  EXPECT_NE(with.front(), with.back());
}

}  // namespace
