// Feeds any bytes to Billboards::LoadBillboards as "Billboard.ebl", then fills and draws the tree
// slots once with a billboard shader bound, as the first frame after loading does.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_scene.h"
#include "gfx/buffer_pool.h"
#include "platform/d3dx8/shader_assembler.h"
#include "scene/billboards.h"
#include "scene/scene_context.h"

namespace {

// A shader of the billboard declaration; the device outlives every input, so it is made once.
DWORD BillboardShader(IDirect3DDevice8* device) {
  static const DWORD handle = [device] {
    const char* source = "vs.1.1\nmov oPos, v0\nmov oD0, v5\nmov oT0, v7\n";
    std::vector<std::uint32_t> tokens;
    std::string error;
    if (FAILED(Vs11Assemble(source, std::strlen(source), tokens, error))) std::abort();
    DWORD created = 0;
    if (FAILED(device->CreateVertexShader(
            kBillboardDeclaration, reinterpret_cast<const DWORD*>(tokens.data()), &created, 0)))
      std::abort();
    return created;
  }();
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  const SceneContext context(scene.Buffers(), scene.Textures());
  {
    // The quad, pool buffers and shader the scene loader would have made.
    auto billboards = std::make_unique<Billboards>();
    billboards->FillBillboardQuad();
    for (int k = 0; k < kTreeKinds; ++k)
      scene.Buffers().CreateVB(billboards->treeSlots[k].buffer, kSceneVertex2Format,
                               kTreeSlotVertices);
    billboards->shader = BillboardShader(scene.Device());
    std::uint8_t* copy = FuzzOwnedCopy(data, size);
    billboards->LoadBillboards(scene.Device(), "Data/Billboard.ebl", copy,
                               static_cast<std::uint32_t>(size));
    std::free(copy);
    if (billboards->table.count < 0 || billboards->table.count > kMaxBillboards) std::abort();
    billboards->DrawBillboards(scene.Device(), context);
  }
  scene.Recycle();
  return 0;
}
