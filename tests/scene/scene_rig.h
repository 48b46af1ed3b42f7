#pragma once
// A CNatureSaver on a trace device, a fake os host and (optionally) a scene pack of its own, as
// the frame loop would have them after device creation.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gfx/buffer_pool.h"
#include "gfx/texture_store.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/embedded_resources.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "saver_teardown.h"
#include "scene/nature_saver.h"
#include "support/trace_device_fixture.h"

// A copy of the program's own embedded pack `id`; empty when the build holds none.
inline std::vector<uint8_t> EmbeddedPack(int id) {
  const EmbeddedResource* pack = FindEmbeddedResource("MEDIADATA", id);
  return pack ? std::vector<uint8_t>(pack->data, pack->data + pack->size) : std::vector<uint8_t>{};
}

class SceneRig {
 public:
  explicit SceneRig(std::vector<uint8_t> pack = {}) : pack_(std::move(pack)) {
    SetOsHost(&host);
    if (!pack_.empty()) host.AddResource("MEDIADATA", 453, pack_.data(), pack_.size());
    saver = std::make_unique<CNatureSaver>();
    saver->SetDefaults();
    saver->settings = kDefaultSettings;
    d3d = trace.CreateDirect3D();
    d3d->AddRef();  // the list's own reference; the rig keeps its own
    saver->deviceList.d3d = d3d;
    D3DPRESENT_PARAMETERS& pp = saver->presentParameters;
    pp = TestPresentParameters(true, TRUE);
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                      &device);
    saver->device = device;
    saver->bufferPool.AttachDevice(device);
    saver->textureStore.InitTextureStore(d3d, device, pp.BackBufferFormat, nullptr);
    saver->SetDeviceStates(device);
  }
  ~SceneRig() {
    ReleaseSaverResources(*saver);
    saver.reset();
    if (device) device->Release();
    if (d3d) d3d->Release();
    SetOsHost(nullptr);
  }
  SceneRig(const SceneRig&) = delete;
  SceneRig& operator=(const SceneRig&) = delete;

  TraceDevice* Trace() const { return trace.Device(); }
  TraceLog& Log() { return trace.Log(); }

  TraceEnvironment trace;
  FakeOsHost host;
  std::unique_ptr<CNatureSaver> saver;
  TraceDirect3D* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;

 private:
  std::vector<uint8_t> pack_;
};
