#pragma once
// The billboard trees: camera-facing quads of ten kinds, swayed by the billboard shader.

#include <cstdint>

#include "gfx/texture_store.h"
#include "math/vector_types.h"
#include "math/vertex_types.h"
#include "platform/d3d8/d3d8.h"

struct SceneContext;

constexpr int kMaxBillboards = 1000;
constexpr int kTreeSlotCount = 20;
constexpr int kTreeKinds = 10;
constexpr int kTreeSlotVertices = 18000;

struct BillboardRecord {
  int32_t kind;  // 0..9: the TreeSlot that draws it
  Vec3 position;
  float scale;
};

struct BillboardTable {
  int32_t count;
  BillboardRecord records[kMaxBillboards];
};

struct TreeSlot {
  TextureRecord texture;
  int32_t buffer = -1;  // BufferPool handle of SceneVertex2 (TreeSlotVertices); -1 until created
  int32_t triangles = 0;
};

// The billboard vertex declaration: v0, v3 FLOAT3; v5 D3DCOLOR; v7, v8 FLOAT2.
extern const DWORD kBillboardDeclaration[7];

class Billboards {
 public:
  // Parses the "Billboard.ebl" image into the table; the caller frees the buffer afterwards.
  void LoadBillboards(IDirect3DDevice8* device, const char* name, const uint8_t* buffer,
                      uint32_t length);
  void FillBillboardQuad();
  // The vertices a kind's buffer is made for: six for each of its billboards in the table, at
  // most kTreeSlotVertices, at least one quad's. The table is read once at load and never
  // grows, so its buffers need hold no more.
  int TreeSlotVertices(int kind) const;
  // The billboard pass (third draw of the frame); skipped without a billboard shader. The
  // first pass of the run fills the slots' buffers.
  void DrawBillboards(IDirect3DDevice8* device, const SceneContext& scene);

  BillboardTable table{};
  SceneVertex quad[6];
  DWORD shader = 0;  // 0 until created
  TreeSlot treeSlots[kTreeSlotCount];
  int32_t fillCounter = 0;  // passes drawn, counted up to 10
};
