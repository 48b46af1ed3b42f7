// soak_scene: the generated valley on the trace device, run for many frames with frame times drawn
// from a wide range (no time, 1 ms, 33 ms, 5 s, and the zero the frame loop hands on when the
// millisecond clock wraps). Every frame it checks that the camera and every creature stand at
// finite positions; it counts shot changes and samples the resident memory.
//
//   soak_scene [--frames N] [--seed S] [--render-every K]
//
// Prints one line of figures and exits non-zero when a position turned non-finite, no shot ever
// changed, or the resident memory of the last quarter of the run grew past the first quarter's
// by more than 8 MiB.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gfx/buffer_pool.h"
#include "gfx/texture_store.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/embedded_resources_host.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "scene/nature_saver.h"
#include "shell/saver_entry.h"
#include "support/device_setup.h"

namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 100000;
  unsigned seed = 12345;
  long renderEvery = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--frames"))
      frames = std::strtol(argv[i + 1], nullptr, 10);
    else if (!std::strcmp(argv[i], "--seed"))
      seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (!std::strcmp(argv[i], "--render-every"))
      renderEvery = std::strtol(argv[i + 1], nullptr, 10);
  }
  if (frames < 4 || renderEvery < 1) {
    std::fprintf(stderr, "usage: soak_scene [--frames N>=4] [--seed S] [--render-every K>=1]\n");
    return 2;
  }

  FakeOsHost host;
  AddEmbeddedResources(host);
  SetOsHost(&host);

  TraceEnvironment trace;
  auto saver = std::make_unique<CNatureSaver>();
  saver->SetDefaults();
  saver->settings = kDefaultSettings;
  TraceDirect3D* d3d = trace.CreateDirect3D();
  d3d->AddRef();  // the list's own reference; the soak keeps its own
  saver->deviceList.d3d = d3d;
  D3DPRESENT_PARAMETERS& pp = saver->presentParameters;
  pp = PresentParameters(160, 90, D3DFMT_D16, TRUE);
  IDirect3DDevice8* device = nullptr;
  if (FAILED(CreateHalDevice(d3d, pp, &device, D3DCREATE_SOFTWARE_VERTEXPROCESSING))) {
    std::fprintf(stderr, "soak_scene: no trace device\n");
    return 1;
  }
  saver->device = device;
  saver->bufferPool.AttachDevice(device);
  saver->textureStore.InitTextureStore(d3d, device, pp.BackBufferFormat, nullptr);
  saver->SetDeviceStates(device);
  SetFixedRandomSeed(seed);
  if (saver->LoadScene(device) != 0 || saver->follower.trackCount <= 0) {
    std::fprintf(stderr, "soak_scene: the scene did not load (is the generated pack embedded?)\n");
    return 1;
  }

  // Frame times the frame loop can hand on: none, the shortest, a normal frame, a stall, and the
  // zero it passes when the millisecond counter wraps. Drawn from a fixed generator of our own so
  // the run repeats.
  const float steps[] = {0.0f, 1.0f, 33.0f, 5000.0f, 0.0f};
  unsigned state = seed * 2654435761u + 1;
  auto nextStep = [&] {
    state = state * 1664525u + 1013904223u;
    const unsigned pick = (state >> 16) % 100;
    // Mostly ordinary frames, so the camera travels, with every other kind mixed in.
    if (pick < 70) return steps[2];
    if (pick < 80) return steps[1];
    if (pick < 90) return steps[0];
    if (pick < 95) return steps[4];
    return steps[3];
  };

  int shotChanges = 0;
  int lastPosition = saver->director.playlist.position;
  long firstQuarterKb = 0, lastQuarterKb = 0, peakKb = 0;
  long startKb = ResidentKb();
  double sceneMs = 0.0;
  for (long frame = 0; frame < frames; ++frame) {
    const float step = nextStep();
    sceneMs += step;
    if (saver->UpdateFrame(device, step) != 0) {
      std::fprintf(stderr, "soak_scene: UpdateFrame failed at frame %ld\n", frame);
      return 1;
    }
    if (frame % renderEvery == 0 && saver->RenderFrame(device) != 0) {
      std::fprintf(stderr, "soak_scene: RenderFrame failed at frame %ld\n", frame);
      return 1;
    }
    trace.Log().Clear();  // the trace keeps every call; the program itself keeps none
    if (TraceDevice* traced = trace.Device()) traced->ClearDraws();

    const CameraView& view = saver->director.view;
    if (!Finite(view.eye) || !std::isfinite(view.yaw) || !std::isfinite(view.pitch)) {
      std::fprintf(stderr, "soak_scene: camera not finite at frame %ld (step %.0f ms)\n", frame,
                   step);
      return 1;
    }
    for (int i = 0; i < saver->map.entryCount; ++i) {
      const MapEntry& e = saver->map.entries[i];
      if (!Finite(e.trackPosition) || !std::isfinite(e.yaw) || !std::isfinite(e.pitch) ||
          !std::isfinite(e.animationTime)) {
        std::fprintf(stderr, "soak_scene: creature %d not finite at frame %ld (step %.0f ms)\n", i,
                     frame, step);
        return 1;
      }
    }
    if (saver->director.playlist.position != lastPosition) {
      ++shotChanges;
      lastPosition = saver->director.playlist.position;
    }
    if (frame % 1000 == 0 || frame + 1 == frames) {
      const long kb = ResidentKb();
      if (kb > peakKb) peakKb = kb;
      if (frame < frames / 4 && kb > firstQuarterKb) firstQuarterKb = kb;
      if (frame >= frames - frames / 4 && kb > lastQuarterKb) lastQuarterKb = kb;
    }
  }
  if (firstQuarterKb == 0) firstQuarterKb = startKb;

  const long growthKb = lastQuarterKb - firstQuarterKb;
  std::printf(
      "frames=%ld scene_s=%.0f shot_changes=%d rss_start_kb=%ld rss_first_quarter_kb=%ld "
      "rss_last_quarter_kb=%ld rss_peak_kb=%ld growth_kb=%ld\n",
      frames, sceneMs / 1000.0, shotChanges, startKb, firstQuarterKb, lastQuarterKb, peakKb,
      growthKb);
  int status = 0;
  if (shotChanges == 0) {
    std::fprintf(stderr, "soak_scene: no shot ever changed\n");
    status = 1;
  }
  if (growthKb > 8 * 1024) {
    std::fprintf(stderr, "soak_scene: resident memory grew by %ld KiB\n", growthKb);
    status = 1;
  }
  saver->textureStore.ReleaseAllTextures();
  saver->textureStore.Reset();
  saver->bufferPool.Reset();
  saver.reset();
  device->Release();
  d3d->Release();
  SetOsHost(nullptr);
  return status;
}
