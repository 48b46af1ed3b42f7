// Loading texture files as a batch (prepared ahead on worker threads) must leave the store, the
// device and the user's warnings exactly as loading them one by one does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/texture_batch.h"
#include "gfx/texture_store.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "support/trace_device_fixture.h"
#include "test_pack.h"

namespace {

using gfx_test::Bytes;

// One texture to load; both loading paths receive the same list of these, in the same order.
struct File {
  const char* name;
  Bytes bytes;  // empty: missing from the pack
};

// A 64 x 64 32-bit TGA of a pattern the seed picks.
Bytes PatternTga(int seed) {
  // An 18-byte TGA header: type 2 (uncompressed true colour), width 64, height 64, 32 bits per
  // pixel, and a descriptor of 8 for eight alpha bits.
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, 0, 32, 8};
  // Pixels are stored blue, green, red, alpha. The casts keep the low byte, so with seed 3 pixel
  // 100 has blue 300 - 256 = 44, and alpha runs through 0 to 255 repeatedly.
  for (int i = 0; i < 64 * 64; ++i)
    tga.insert(tga.end(), {static_cast<std::uint8_t>(i * seed), static_cast<std::uint8_t>(i >> 4),
                           static_cast<std::uint8_t>(seed * 40), static_cast<std::uint8_t>(i)});
  return tga;
}

// Gives each batch entry its own malloc block, leaving the test's list untouched. Empty input
// returns null instead of calling malloc(0), whose result may or may not be null.
std::uint8_t* MallocCopy(const Bytes& bytes) {
  if (bytes.empty()) return nullptr;
  auto* data = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(data, bytes.data(), bytes.size());
  return data;
}

// What a loading run leaves behind.
struct Outcome {
  // One entry per input file, in input order, so a repeated file shows the same number twice.
  std::vector<int> indices;
  std::vector<std::string> deviceCalls;
  std::vector<std::vector<std::uint8_t>> levelZero;  // each slot's top level as the device holds it
  std::size_t warnings = 0;
};

// Runs one loading path in a fresh host, trace, device and store, so nothing cached by the first
// run can influence the second.
Outcome LoadAll(const std::vector<File>& files, bool asBatch) {
  FakeOsHost host;
  SetOsHost(&host);
  TraceEnvironment trace;
  IDirect3D8* d3d = trace.CreateDirect3D();
  D3DPRESENT_PARAMETERS pp = TestPresentParameters(false, FALSE);
  IDirect3DDevice8* device = nullptr;
  CreateHalDevice(d3d, pp, &device);
  auto owned = std::make_unique<TextureStore>();  // large: on the heap
  TextureStore& store = *owned;
  store.InitTextureStore(d3d, device, D3DFMT_X8R8G8B8, nullptr);
  // Taken after set-up, so that deviceCalls holds only what loading itself causes.
  const std::size_t mark = trace.Log().Mark();

  std::vector<TextureRecord> records(files.size());
  if (asBatch) {
    // The inner scope destroys the batch before the results are read and the store is released.
    TextureBatch batch(store);
    for (const File& f : files)
      batch.Add(MallocCopy(f.bytes), static_cast<std::uint32_t>(f.bytes.size()), f.name,
                "Texture\\");
    // Loading starts only after every file has been added; index i refers to the i-th Add.
    for (std::size_t i = 0; i < files.size(); ++i) batch.Load(static_cast<int>(i), &records[i]);
  } else {
    // A missing file leaves its record at the default, which the batch must match for null data.
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!files[i].bytes.empty())
        records[i] = store.LoadTextureFromMemory(files[i].bytes.data(),
                                                 static_cast<DWORD>(files[i].bytes.size()),
                                                 files[i].name, "Texture\\");
  }

  Outcome outcome;
  for (const TextureRecord& r : records) outcome.indices.push_back(r.index);
  for (const TraceCall& call : trace.Log().Since(mark)) outcome.deviceCalls.push_back(call.Text());
  // The pixels are copied out here because ReleaseAllTextures below lets the textures go.
  for (int i = 0; i < store.count; ++i) {
    IDirect3DTexture8* t = store.slots[i].texture;
    outcome.levelZero.push_back(t ? static_cast<TraceTexture*>(t)->LevelAt(0).bytes : Bytes{});
  }
  outcome.warnings = host.Boxes().size();
  store.ReleaseAllTextures();
  device->Release();
  d3d->Release();
  SetOsHost(nullptr);
  return outcome;
}

TEST(TextureBatch, LoadsWhatLoadingOneByOneLoads) {
  // Cut to 40 bytes, the JPEG keeps its opening markers but has no image data left to decode.
  Bytes corrupt = gfx_test::EncodeSolidJpeg(16, 16, 1, 2, 3);
  corrupt.resize(40);
  const std::vector<File> files = {
      {"meadow.jpg", gfx_test::EncodeSolidJpeg(64, 32, 200, 100, 50)},  // compressed
      {"tree00.tga", PatternTga(3)},                                    // keeps its format
      {"missing.jpg", {}},
      {"meadow.jpg", gfx_test::EncodeSolidJpeg(64, 32, 200, 100, 50)},  // the same slot again
      {"broken.jpg", corrupt},                                          // warned about, slot empty
      {"tree01.tga", PatternTga(5)},
  };
  const Outcome single = LoadAll(files, false);
  const Outcome batch = LoadAll(files, true);
  EXPECT_EQ(batch.indices, single.indices);
  EXPECT_EQ(batch.deviceCalls, single.deviceCalls);
  EXPECT_EQ(batch.levelZero, single.levelZero);
  EXPECT_EQ(batch.warnings, single.warnings);
  // Comparing the two runs alone would pass if both were wrong, so the single run is also checked
  // against fixed values: only broken.jpg warns, and the missing file stays silent.
  EXPECT_EQ(single.warnings, 1u);
  EXPECT_EQ(single.indices[1], 1);
  EXPECT_EQ(single.indices[3], single.indices[0]);
}

}  // namespace
