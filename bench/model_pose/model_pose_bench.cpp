// Loading every generated model from the built scene pack, and one pose of each skinned model,
// on the trace device (real buffer memory, no GL), so the figures are the program's own work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gfx/buffer_pool.h"
#include "media/media_pack.h"
#include "platform/d3d8/trace/trace_device.h"
#include "platform/d3d8/trace/trace_direct3d.h"
#include "scene/elements/mesh_model.h"
#include "support/device_setup.h"

namespace {

// The pack is read on the first call and kept for the whole run, so disk time stays out of later
// calls. MediaPack points into these bytes, so they must not be changed or resized while a pack is
// in use. A missing file gives an empty vector.
std::vector<std::uint8_t>& ScenePack() {
  static std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(std::string(QUELLORIN_BUILD_DIR) + "/resources/pack453.rar", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

// The file's bytes through the program's own pack reader (empty when missing).
std::vector<std::uint8_t> Extract(const char* name) {
  MediaPack pack{ScenePack().data(), static_cast<std::uint32_t>(ScenePack().size()), 0};
  std::uint8_t* out = nullptr;
  std::uint32_t length = 0;
  if (!PackExtract(&out, &length, name, &pack, kMediaPackPassword)) return {};
  std::vector<std::uint8_t> data(out, out + length);
  // PackExtract hands back a heap block that the caller frees; the vector has its own copy by now.
  std::free(out);
  return data;
}

std::uint8_t* Copy(const std::vector<std::uint8_t>& bytes) {
  // Asks for at least one byte, since malloc(0) may return null. Nothing here frees the block
  // after it is handed to a loader.
  auto* p = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// A trace device, made once for the whole run; each benchmark attaches a buffer pool of its own.
IDirect3DDevice8* Device() {
  // Made by the first call and never released, so the pointer stays valid for pools and models
  // until the process ends.
  static IDirect3DDevice8* device = [] {
    auto* d3d = new TraceDirect3D(std::make_shared<TraceContext>());
    D3DPRESENT_PARAMETERS p = PresentParameters(640, 480, D3DFMT_UNKNOWN, FALSE);
    IDirect3DDevice8* created = nullptr;
    CreateHalDevice(d3d, p, &created);
    return created;
  }();
  return device;
}

void LoadModel(benchmark::State& state, const char* path) {
  // Called for its side effect: the device is created before the timed loop and not within its
  // first pass.
  Device();
  const std::vector<std::uint8_t> file = Extract(path);
  if (file.empty()) {
    state.SkipWithError("model missing from build/resources/pack453.rar");
    return;
  }
  const auto buffers = std::make_unique<BufferPool>();  // large: on the heap
  std::size_t unique = 0;
  for (auto _ : state) {
    // One pool serves every pass and is reset and attached again before each load. This, the copy
    // of the file and the model's destruction all fall inside the measured time.
    buffers->Reset();
    buffers->AttachDevice(Device());
    CMeshModel model;
    if (FAILED(
            model.LoadModel(*buffers, path, Copy(file), static_cast<std::uint32_t>(file.size())))) {
      state.SkipWithError("model did not load");
      return;
    }
    // Set back to zero on each pass, so the counter describes one model and not the sum over all
    // iterations.
    unique = 0;
    for (const ModelMesh& mesh : model.meshes) unique += mesh.unique.size();
  }
  state.counters["unique_vertices"] = static_cast<double>(unique);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

void Pose(benchmark::State& state, const char* modelPath, const char* animationPath) {
  // Declared before the model, so it is destroyed after it. Loading happens once, ahead of the
  // loop, and only the posing is timed.
  const auto buffers = std::make_unique<BufferPool>();
  buffers->AttachDevice(Device());
  const std::vector<std::uint8_t> model = Extract(modelPath), animation = Extract(animationPath);
  CMeshModel m;
  // The tests run left to right: nothing is copied unless both files were found, and the animation
  // is loaded only into a model that loaded.
  if (model.empty() || animation.empty() ||
      FAILED(m.LoadModel(*buffers, modelPath, Copy(model),
                         static_cast<std::uint32_t>(model.size()))) ||
      FAILED(m.LoadAnimation(animationPath, Copy(animation),
                             static_cast<std::uint32_t>(animation.size())))) {
    state.SkipWithError("creature or its animation missing");
    return;
  }
  float t = 0;
  for (auto _ : state) {
    m.animationTime = t;
    m.AnimateModel(*buffers, 0.0f);
    // Each pass poses a different moment. With a length of 100, t goes 0, 17, 34, 51, 68, 85, then
    // 102 wraps to 2. A single subtraction is enough as long as the animation is at least 17 long.
    t += 17.0f;
    if (t > m.animationLength) t -= m.animationLength;
  }
  std::size_t positions = 0;
  for (const ModelMesh& mesh : m.meshes) positions += mesh.positions.size();
  state.counters["positions"] = static_cast<double>(positions);
}

}  // namespace

// The second argument only names the run (LoadModel/tree1); what follows it is passed to the
// function.
BENCHMARK_CAPTURE(LoadModel, tree1, "Models\\TREE1.EMD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModel, tree4, "Models\\TREE4.EMD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModel, rock1, "Models\\ROCK1.EMD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModel, fish, "Models\\fish.EMD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pose, fish, "Models\\fish.EMD", "Models\\fish.ESA")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Pose, butterfly, "Models\\butterfly1.EMD", "Models\\butterfly.ESA")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
