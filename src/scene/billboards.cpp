// The billboard trees: camera-facing quads of ten kinds, one static buffer and one draw per
// kind. The buffers are filled by the first pass of the run; the billboard shader turns every
// quad toward the camera and sways it.
#include "scene/billboards.h"

#include "gfx/buffer_pool.h"
#include "scene/elements/byte_reader.h"
#include "scene/scene_random.h"

BillboardTable g_billboards{};
SceneVertex g_billboardQuad[6];
DWORD g_billboardShader = 0;
TreeSlot g_treeSlots[kTreeSlotCount];
int32_t g_billboardFillCounter = 0;
const DWORD kBillboardDeclaration[7] = {0x20000000, 0x40020000, 0x40020003, 0x40040005,
                                        0x40010007, 0x40010008, 0xFFFFFFFF};

namespace {

constexpr int kBillboardsPerKind = kTreeSlotVertices / 6;  // 3000

DWORD ColourOfKind(int32_t kind) {
  // Grasses, bushes and the first trees are thinned by a low diffuse alpha against the alpha
  // test; kinds 7 and 9 a little less.
  if (kind >= 0 && kind <= 3) return 0x46FFFFFF;
  if (kind == 7 || kind == 9) return 0x64FFFFFF;
  return 0xFFFFFFFF;
}

}  // namespace

void LoadBillboards(IDirect3DDevice8*, const char*, const uint8_t* buffer, uint32_t length) {
  // The table holds 1000 billboards: a longer file keeps its first 1000, a short one what it holds.
  ByteReader reader(buffer, length);
  g_billboards.count = 0;
  int32_t announced = 0;
  if (!reader.I32(announced)) return;
  for (int32_t i = 0; i < announced && g_billboards.count < kMaxBillboards; ++i) {
    BillboardRecord record{};
    if (!reader.F32(record.position.x) || !reader.F32(record.position.y) ||
        !reader.F32(record.position.z) || !reader.F32(record.scale) || !reader.I32(record.kind))
      break;
    g_billboards.records[g_billboards.count++] = record;
  }
}

void FillBillboardQuad() {
  constexpr float f = 0.02734375f;  // 7/256: the texture inset at every edge
  const float corners[6][4] = {
      {-1, -1.5f, f, 1 - f}, {-1, 0.5f, f, f},     {1, -1.5f, 1 - f, 1 - f},
      {1, 0.5f, 1 - f, f},   {1, -1.5f, 1 - f, 1 - f}, {-1, 0.5f, f, f},
  };
  for (int j = 0; j < 6; ++j) {
    g_billboardQuad[j] = SceneVertex({corners[j][0], corners[j][1], 0.0f}, {0, 0, 1}, corners[j][2],
                                     corners[j][3], 0xFFFFFFFF);
  }
}

int TreeSlotVertices(int kind) {
  int quads = 0;
  for (int i = 0; i < g_billboards.count && quads < kBillboardsPerKind; ++i)
    if (g_billboards.records[i].kind == kind) ++quads;
  return 6 * (quads > 0 ? quads : 1);
}

void DrawBillboards(IDirect3DDevice8* device) {
  // The quads only face the camera through the shader; without it the pass is skipped.
  if (g_billboardShader == 0) return;
  for (int k = 0; k < kTreeKinds; ++k) {
    TreeSlot& slot = g_treeSlots[k];
    if (g_billboardFillCounter == 0) {
      SceneVertex2* out = static_cast<SceneVertex2*>(g_bufferPool.LockVB(slot.buffer));
      int n = 0;
      if (out) {
        // As many quads as the buffer was made for, however it was.
        const int quads = static_cast<int>(g_bufferPool.vertexBuffers[slot.buffer].byteSize / (6 * sizeof(SceneVertex2)));
        for (int i = 0; i < g_billboards.count && n < quads; ++i) {
          const BillboardRecord& b = g_billboards.records[i];
          if (b.kind != k) continue;
          const float r = SceneRandomFraction();
          float sway;
          if (k <= 2) {
            sway = 0.75f + 0.25f * r;
          } else {
            sway = b.scale < 5.0f ? 0.25f : 0.0f;  // big trees stand still
          }
          for (int j = 0; j < 6; ++j) {
            SceneVertex2& v = out[n * 6 + j];
            v.position = g_billboardQuad[j].position;
            v.normal = b.position;
            v.color = ColourOfKind(k);
            v.u0 = g_billboardQuad[j].u;
            v.v0 = g_billboardQuad[j].v;
            v.u1 = b.scale;
            v.v1 = sway;
          }
          ++n;
        }
        g_bufferPool.UnlockVB(slot.buffer);
      }
      slot.triangles = 2 * n;
    }
    if (slot.triangles > 0) {
      g_bufferPool.BindVB(0, slot.buffer);
      device->SetVertexShader(g_billboardShader);
      BindTexture(0, slot.texture);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(slot.triangles));
    }
  }
  g_billboardFillCounter = g_billboardFillCounter + 1 < 10 ? g_billboardFillCounter + 1 : 10;
}
