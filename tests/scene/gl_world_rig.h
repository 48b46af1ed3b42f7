#pragma once
// The generated world on the OpenGL back end, headless: the scene pack on a fake host, a device
// of its own in a picture of the given size, and what the frame loop does before the scene loads
// (texture store, device states, the loading picture, the glyphs). The last presented frame is
// kept as RGBA rows, top first. Start leaves `device` null where no OpenGL 3.3 core context can
// be made.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gfx/buffer_pool.h"
#include "gfx/texture_store.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/embedded_resources.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "saver_teardown.h"
#include "scene/nature_saver.h"
#include "shell/saver_entry.h"

struct GlWorldRig {
  void Start(UINT width, UINT height,
             bool discardNoOpFragments = GlBackendOptions{}.discardNoOpFragments) {
    if (const EmbeddedResource* pack = FindEmbeddedResource("MEDIADATA", 453))
      host.AddResource("MEDIADATA", 453, pack->data, pack->size);
    SetOsHost(&host);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GlBackendOptions options;
    options.headless = true;
    options.vsync = false;
    options.discardNoOpFragments = discardNoOpFragments;
    options.windowOf = [](HWND) { return static_cast<SDL_Window*>(nullptr); };
    options.presentObserver = [this](const GlPresentedFrame& frame) {
      presented = frame.ReadRgba();
    };
    d3d = CreateGlDirect3D(options);
    if (!d3d) return;
    saver = std::make_unique<CNatureSaver>();
    saver->SetDefaults();
    saver->settings = kDefaultSettings;
    d3d->AddRef();  // the list's own reference; the rig keeps its own
    saver->deviceList.d3d = d3d;
    D3DPRESENT_PARAMETERS& p = saver->presentParameters;
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D32;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    if (!device) return;
    saver->device = device;
    saver->bufferPool.AttachDevice(device);
    saver->textureStore.InitTextureStore(d3d, device, p.BackBufferFormat, nullptr);
    saver->SetDeviceStates(device);
    saver->ShowLoadingScreen(device);
    LoadDigitTextures(*saver, device);
  }

  ~GlWorldRig() {
    if (saver) ReleaseSaverResources(*saver);
    saver.reset();
    if (device) device->Release();
    if (d3d) d3d->Release();
    SetOsHost(nullptr);
  }

  FakeOsHost host;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  std::unique_ptr<CNatureSaver> saver;
  std::vector<std::uint8_t> presented;
};
