// Feeds any bytes to LoadBillboards as "Billboard.ebl", then fills and draws the tree slots once
// with a billboard shader bound, as the first frame after loading does.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_scene.h"
#include "platform/d3dx8/shader_assembler.h"
#include "scene/billboards.h"
#include "gfx/buffer_pool.h"

namespace {

// The pool and shader the scene loader would have made; re-made after every Recycle.
void PrepareSlots(IDirect3DDevice8* device) {
  for (int k = 0; k < kTreeKinds; ++k) {
    g_treeSlots[k].buffer = -1;
    g_bufferPool.CreateVB(g_treeSlots[k].buffer, kSceneVertex2Format, kTreeSlotVertices);
  }
  if (g_billboardShader == 0) {
    const char* source = "vs.1.1\nmov oPos, v0\nmov oD0, v5\nmov oT0, v7\n";
    std::vector<std::uint32_t> tokens;
    std::string error;
    if (FAILED(Vs11Assemble(source, std::strlen(source), tokens, error))) std::abort();
    DWORD handle = 0;
    if (FAILED(device->CreateVertexShader(kBillboardDeclaration, reinterpret_cast<const DWORD*>(tokens.data()),
                                          &handle, 0)))
      std::abort();
    g_billboardShader = handle;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  static bool once = [] {
    FillBillboardQuad();
    return true;
  }();
  (void)once;
  PrepareSlots(scene.Device());
  std::uint8_t* copy = FuzzOwnedCopy(data, size);
  LoadBillboards(scene.Device(), "Data/Billboard.ebl", copy, static_cast<std::uint32_t>(size));
  std::free(copy);
  if (g_billboards.count < 0 || g_billboards.count > kMaxBillboards) std::abort();
  g_billboardFillCounter = 0;
  DrawBillboards(scene.Device());
  scene.Recycle();
  return 0;
}
