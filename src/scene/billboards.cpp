// The billboard trees: camera-facing quads of ten kinds, one static buffer and one draw per
// kind. The buffers are filled by the first pass of the run; the billboard shader turns every
// quad toward the camera and sways it.
#include "scene/billboards.h"

#include "gfx/buffer_pool.h"
#include "scene/elements/byte_reader.h"
#include "scene/scene_context.h"
#include "scene/scene_random.h"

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

void Billboards::LoadBillboards(IDirect3DDevice8*, const char*, const uint8_t* buffer,
                                uint32_t length) {
  // The table holds 1000 billboards: a longer file keeps its first 1000, a short one what it holds.
  ByteReader reader(buffer, length);
  table.count = 0;
  int32_t announced = 0;
  if (!reader.I32(announced)) return;
  for (int32_t i = 0; i < announced && table.count < kMaxBillboards; ++i) {
    BillboardRecord record{};
    if (!reader.F32(record.position.x) || !reader.F32(record.position.y) ||
        !reader.F32(record.position.z) || !reader.F32(record.scale) || !reader.I32(record.kind))
      break;
    table.records[table.count++] = record;
  }
}

void Billboards::FillBillboardQuad() {
  constexpr float f = 0.02734375f;  // 7/256: the texture inset at every edge
  const float corners[6][4] = {
      {-1, -1.5f, f, 1 - f}, {-1, 0.5f, f, f},         {1, -1.5f, 1 - f, 1 - f},
      {1, 0.5f, 1 - f, f},   {1, -1.5f, 1 - f, 1 - f}, {-1, 0.5f, f, f},
  };
  for (int j = 0; j < 6; ++j) {
    quad[j] = SceneVertex({corners[j][0], corners[j][1], 0.0f}, {0, 0, 1}, corners[j][2],
                          corners[j][3], 0xFFFFFFFF);
  }
}

int Billboards::TreeSlotVertices(int kind) const {
  int quads = 0;
  for (int i = 0; i < table.count && quads < kBillboardsPerKind; ++i)
    if (table.records[i].kind == kind) ++quads;
  return 6 * (quads > 0 ? quads : 1);
}

void Billboards::DrawBillboards(IDirect3DDevice8* device, const SceneContext& scene) {
  // The quads only face the camera through the shader; without it the pass is skipped.
  if (shader == 0) return;
  for (int k = 0; k < kTreeKinds; ++k) {
    TreeSlot& slot = treeSlots[k];
    if (fillCounter == 0) {
      SceneVertex2* out = static_cast<SceneVertex2*>(scene.buffers.LockVB(slot.buffer));
      int n = 0;
      if (out) {
        // As many quads as the buffer was made for, however it was.
        const int quads = static_cast<int>(scene.buffers.vertexBuffers[slot.buffer].byteSize /
                                           (6 * sizeof(SceneVertex2)));
        for (int i = 0; i < table.count && n < quads; ++i) {
          const BillboardRecord& b = table.records[i];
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
            v.position = quad[j].position;
            v.normal = b.position;
            v.color = ColourOfKind(k);
            v.u0 = quad[j].u;
            v.v0 = quad[j].v;
            v.u1 = b.scale;
            v.v1 = sway;
          }
          ++n;
        }
        scene.buffers.UnlockVB(slot.buffer);
      }
      slot.triangles = 2 * n;
    }
    if (slot.triangles > 0) {
      scene.buffers.BindVB(0, slot.buffer);
      device->SetVertexShader(shader);
      scene.textures.BindTexture(0, slot.texture);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(slot.triangles));
    }
  }
  fillCounter = fillCounter + 1 < 10 ? fillCounter + 1 : 10;
}
