// The loading picture and the clock as they reach the screen: the real OpenGL back end on
// SDL's offscreen driver, a pack of our own glyph and loading images, and the presented images
// read back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/buffer_pool.h"
#include "gfx/overlay.h"
#include "gfx/render_device.h"
#include "gfx/texture_store.h"
#include "media/media_pack.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "shell/saver_app.h"
#include "test_pack.h"

namespace {

using gfx_test::Bytes;

struct Frame {
  UINT width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // The pixel at a point given in fractions of the frame.
  const std::uint8_t* At(float fx, float fy) const {
    const UINT x = static_cast<UINT>(fx * static_cast<float>(width));
    const UINT y = static_cast<UINT>(fy * static_cast<float>(height));
    return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  }
};

// A JPEG in four quadrants: red top left, green top right, blue bottom left, yellow bottom right.
Bytes QuadrantJpeg() {
  const int size = 64;
  std::vector<std::uint8_t> rgb(size * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool right = x >= size / 2, bottom = y >= size / 2;
      std::uint8_t* p = &rgb[(y * size + x) * 3];
      p[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
      p[1] = right ? 255 : 0;
      p[2] = (!right && bottom) ? 255 : 0;
    }
  }
  return gfx_test::EncodeRgbJpeg(size, size, rgb);
}

// A glyph: white in its top half, black in its bottom half.
Bytes HalfWhiteGlyph() {
  const int size = 32;
  std::vector<std::uint8_t> rgb(size * size * 3, 0);
  for (int y = 0; y < size / 2; ++y) {
    for (int i = 0; i < size * 3; ++i) rgb[y * size * 3 + i] = 255;
  }
  return gfx_test::EncodeRgbJpeg(size, size, rgb);
}

class OverlayPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOsHost(&host);
    std::vector<std::pair<std::string, Bytes>> files;
    const Bytes glyph = HalfWhiteGlyph();
    for (int g = 0; g < kGlyphCount; ++g)
      files.push_back({std::string("Digits\\") + GlyphFileName(g), glyph});
    files.push_back({"Notification\\Loader.jpg", QuadrantJpeg()});
    pack = gfx_test::BuildStoredPack(files);
    host.AddResource(kMediaPackResourceType, kMediaPackInterface, pack.data(), pack.size());

    GlBackendOptions options;
    options.headless = true;
    options.vsync = false;
    options.presentObserver = [this](const GlPresentedFrame& presented) {
      frames.push_back({presented.width, presented.height, presented.ReadRgba()});
    };
    SetDirect3DFactory([options](UINT) { return CreateGlDirect3D(options); });

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SaverWindowProc;
    windowClass.lpszClassName = kSaverWindowClass;
    RegisterClassA(&windowClass);
    app->windows.mainWindow =
        CreateWindowExA(0, kSaverWindowClass, kSaverWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 1000,
                        800, nullptr, nullptr, nullptr, nullptr);
    app->settings.UseDesktopSettings = TRUE;  // the back buffer is the 1000 x 800 client area
  }

  void TearDown() override {
    app->textureStore.Reset();
    app->bufferPool.Reset();
    if (app->device != nullptr) app->device->Release();
    app.reset();
    SetDirect3DFactory(nullptr);
    SetOsHost(nullptr);
  }

  // Starts the device (which presents the loading screen) and loads the glyphs. The list holds
  // one hand-made mode: the picture tests need a device, not the display's mode list (SDL's
  // offscreen display reports no modes of its own).
  bool Start() {
    CDeviceList& list = app->deviceList;
    list.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (list.d3d == nullptr) return false;
    list.adapterCount = 1;
    list.currentAdapter = 0;
    DeviceInfo& device = list.adapters[0].device;
    list.d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &device.caps);
    device.modeCount = 1;
    device.modes[0] = DisplayModeEntry{1024, 768, D3DFMT_X8R8G8B8};
    device.currentMode = 0;
    device.depthFormat = D3DFMT_D24X8;
    device.multiSampleType = D3DMULTISAMPLE_NONE;
    list.RefreshChosenMode();
    const int created = CreateRenderDevice(*app, app->windows.mainWindow);
    EXPECT_EQ(created, kDeviceCreated);
    if (created != kDeviceCreated) return false;
    LoadDigitTextures(*app, app->device);
    return true;
  }

  // One frame of the framework: blue, with the overlay.
  const Frame& RenderAt(WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    host.SetLocalTime(t);
    app->RenderFrame(app->device);
    return frames.back();
  }

  FakeOsHost host;
  Bytes pack;
  std::vector<Frame> frames;
  std::unique_ptr<CSaverApp> app = std::make_unique<CSaverApp>();
};

// Channels within `tolerance` of the expected colour.
::testing::AssertionResult Near(const std::uint8_t* p, int r, int g, int b, int tolerance = 24) {
  if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
      std::abs(p[2] - b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "pixel (" << int{p[0]} << ", " << int{p[1]} << ", " << int{p[2]} << ") is not near ("
         << r << ", " << g << ", " << b << ")";
}

TEST_F(OverlayPixelsTest, LoadingPictureFillsTheScreenUprightTwice) {
  ASSERT_TRUE(Start());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].rgba, frames[1].rgba);
  const Frame& f = frames[0];
  ASSERT_EQ(f.width, 1000u);
  ASSERT_EQ(f.height, 800u);
  EXPECT_TRUE(Near(f.At(0.02f, 0.02f), 255, 0, 0));    // red top left, to the corner
  EXPECT_TRUE(Near(f.At(0.98f, 0.02f), 0, 255, 0));    // green top right
  EXPECT_TRUE(Near(f.At(0.02f, 0.98f), 0, 0, 255));    // blue bottom left
  EXPECT_TRUE(Near(f.At(0.98f, 0.98f), 255, 255, 0));  // yellow bottom right
  EXPECT_TRUE(Near(f.At(0.25f, 0.25f), 255, 0, 0));
  EXPECT_TRUE(Near(f.At(0.75f, 0.75f), 255, 255, 0));
}

TEST_F(OverlayPixelsTest, ClockGlyphsStandWhereTheLayoutPlacesThem) {
  app->settings.ShowTime = TRUE;
  app->settings.DigClock_24H = false;
  app->settings.ShowFPS = TRUE;
  app->frameClock.framesPerSecond = 0;
  ASSERT_TRUE(Start());
  const Frame& f = RenderAt(13, 7, 9);  // " 1:07:09PM"
  const float step = 0.047f * 0.79f;
  const float x0 = 0.69f - 2 * step;
  const float upper = 0.92f + 0.06375f * 0.25f;  // in the white half of a glyph
  const float lower = 0.92f + 0.06375f * 0.75f;  // in its black half
  // Each cell's left part is drawn over by no other character.
  for (int p = 0; p < 10; ++p) {
    const float x = x0 + p * step + step * 0.5f;
    if (p == 0) {
      EXPECT_TRUE(Near(f.At(x, upper), 0, 0, 255)) << "blank first position";
    } else {
      EXPECT_TRUE(Near(f.At(x, upper), 255, 255, 255)) << "position " << p;
    }
    EXPECT_TRUE(Near(f.At(x, lower), 0, 0, 255)) << "position " << p;
  }
  // The darkening pass reaches 7 % past the last glyph's right edge.
  const float right = x0 + 9 * step + 0.047f;
  EXPECT_TRUE(Near(f.At(right + 0.047f * 0.035f, upper), 0, 0, 0)) << "shadow margin";
  EXPECT_TRUE(Near(f.At(right + 0.047f * 0.2f, upper), 0, 0, 255)) << "past the shadow";
  // Nothing above the clock; the counter's single glyph at the top left.
  EXPECT_TRUE(Near(f.At(0.8f, 0.9f), 0, 0, 255));
  EXPECT_TRUE(Near(f.At(0.01f + 0.02f, 0.01f + 0.015f), 255, 255, 255));
  EXPECT_TRUE(Near(f.At(0.01f + 0.02f, 0.01f + 0.05f), 0, 0, 255));
  EXPECT_TRUE(Near(f.At(0.01f + 0.02f + step, 0.01f + 0.015f), 0, 0, 255)) << "one digit only";
}

TEST_F(OverlayPixelsTest, GammaSettingDarkensThePresentedPicture) {
  app->settings.GmCntrl = 50;  // k = 156: white comes out at 156 * 255 / 65535 of full
  app->settings.ShowTime = TRUE;
  ASSERT_TRUE(Start());
  const Frame& loading = frames[0];
  EXPECT_TRUE(Near(loading.At(0.25f, 0.25f), 155, 0, 0, 8));
  const Frame& f = RenderAt(10, 10, 10);
  const float x = 0.69f - 2 * 0.047f * 0.79f + 0.047f * 0.79f * 1.5f;
  EXPECT_TRUE(Near(f.At(x, 0.92f + 0.016f), 155, 155, 155, 8));
  EXPECT_TRUE(Near(f.At(0.5f, 0.5f), 0, 0, 155, 8));
}

}  // namespace
