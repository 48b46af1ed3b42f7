#pragma once
// A saver application on the fake os host and the trace device, with a 600 x 400 main window
// and, when a test adds one, its own interface pack (resource 452) of glyph and loading images.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx/buffer_pool.h"
#include "gfx/device_list.h"
#include "gfx/render_device.h"
#include "gfx/texture_store.h"
#include "media/media_pack.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "shell/saver_app.h"
#include "test_pack.h"

namespace gfx_test {

class SaverFixture : public ::testing::Test {
 protected:
  SaverFixture() {
    SetOsHost(&host);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SaverWindowProc;
    windowClass.lpszClassName = kSaverWindowClass;
    RegisterClassA(&windowClass);
    app->windows.mainWindow =
        CreateWindowExA(0, kSaverWindowClass, kSaverWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 600,
                        400, nullptr, nullptr, nullptr, nullptr);
  }
  ~SaverFixture() override {
    app->textureStore.Reset();
    app->bufferPool.Reset();
    if (app->device != nullptr) app->device->Release();
    app.reset();
    SetOsHost(nullptr);
  }

  // Serves `files` as the interface pack.
  void AddInterfacePack(const std::vector<std::pair<std::string, Bytes>>& files) {
    pack = BuildStoredPack(files);
    host.AddResource(kMediaPackResourceType, kMediaPackInterface, pack.data(), pack.size());
  }

  // Enumerates and creates the device in the mode branch at the given size.
  void CreateDeviceAt(DWORD width, DWORD height) {
    ASSERT_EQ(app->deviceList.EnumerateDevices(), 0);
    app->deviceList.SelectDisplayMode(width, height, 32, 0);
    app->settings.UseDesktopSettings = FALSE;
    ASSERT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceCreated);
  }

  TraceDevice* Device() { return trace.Device(); }

  FakeOsHost host;
  TraceEnvironment trace;
  Bytes pack;
  std::unique_ptr<CSaverApp> app = std::make_unique<CSaverApp>();
};

}  // namespace gfx_test
