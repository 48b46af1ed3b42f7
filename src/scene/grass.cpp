// The grass: blades scattered around the patches of "Data/grass.egr", stood on the terrain,
// sorted into a 4 x 4 grid of cells and baked once into one static buffer per cell. The grass
// shader bends them in the wind; a frame costs at most one draw per visible cell.
#include "scene/grass.h"

#include <cstring>

#include "math/frustum.h"
#include "math/scalar_math.h"
#include "platform/d3dx8/d3dx8_math.h"
#include "scene/device_matrix.h"
#include "scene/elements/byte_reader.h"
#include "scene/elements/spray_system.h"
#include "scene/elements/terrain.h"
#include "scene/scene_context.h"
#include "scene/scene_random.h"

namespace {

constexpr DWORD kGrassFormat = 0x102;  // XYZ | TEX1
constexpr UINT kGrassVertexBytes = 20;
// Two crossed quads of six vertices each, so a blade is four triangles; the draw count in
// DrawGrass relies on that ratio.
constexpr int kVerticesPerBlade = 12;
// Stream 0: v0 FLOAT3 position, v7 FLOAT2 texture coordinates.
constexpr DWORD kGrassDeclaration[4] = {0x20000000, 0x40020000, 0x40010007, 0xFFFFFFFF};

struct GrassVertex {
  float x, y, z, u, v;
};
// The same 20 bytes serve as buffer size, array step and stream stride, so padding in the struct
// would shift every vertex after the first.
static_assert(sizeof(GrassVertex) == kGrassVertexBytes);

// One quad of a blade in build units (four times world scale): root at v = 1, tip at v = 0.01.
constexpr GrassVertex kBladeTemplate[6] = {
    {-3, 0, 0, 1, 1}, {3, 0, 0, 0.01f, 1},     {3, 3, 0, 0.01f, 0.01f},
    {-3, 0, 0, 1, 1}, {3, 3, 0, 0.01f, 0.01f}, {-3, 3, 0, 1, 0.01f},
};

void SetConstant(IDirect3DDevice8* device, DWORD reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  device->SetVertexShaderConstant(reg, v, 1);
}

}  // namespace

void Grass::LoadGrassPatches(IDirect3DDevice8*, const char*, const uint8_t* buffer,
                             uint32_t length) {
  // The table holds 150 patches: a longer file keeps its first 150, a short one what it holds.
  ByteReader reader(buffer, length);
  patchTable.count = 0;
  int32_t announced = 0;
  if (!reader.I32(announced)) return;
  for (int32_t i = 0; i < announced && patchTable.count < kMaxGrassPatches; ++i) {
    GrassPatch patch{};
    if (!reader.F32(patch.x) || !reader.F32(patch.y) || !reader.F32(patch.z) ||
        !reader.I32(patch.count))
      break;
    patchTable.patches[patchTable.count++] = patch;
  }
}

void Grass::BuildGrass(IDirect3DDevice8* device, const Terrain& terrain, bool moreGrass) {
  cells.clear();

  const float width = terrain.cells ? terrain.sizeX : 0.0f;
  const float depth = terrain.cells ? terrain.sizeZ : 0.0f;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      GrassCell cell;
      cell.min = {-width / 2 + (width / 4) * i, 0.0f, -depth / 2 + (depth / 4) * j};
      cell.max = {-width / 2 + (width / 4) * (i + 1), 0.0f, -depth / 2 + (depth / 4) * (j + 1)};
      cells.push_back(std::move(cell));
    }
  }

  const float factor = moreGrass ? 1.1f : 0.75f;
  const float spacing = terrain.cells ? terrain.stepX : 0.0f;
  for (int p = 0; p < patchTable.count; ++p) {
    const GrassPatch& patch = patchTable.patches[p];
    const float wanted = static_cast<float>(patch.count) * factor;
    // A patch asks for at most a few thousand blades; a wild count would only cost memory.
    const int blades =
        wanted > 0.0f ? static_cast<int>(wanted < 100000.0f ? wanted : 100000.0f) : 0;
    for (int k = 0; k < blades; ++k) {
      const float radius = SceneRandomFraction() * spacing * 0.75f;
      const float angle = SceneRandomFraction() * 360.0f * kDegreesToRadians;
      const float x = patch.x + CosF(angle) * radius;
      const float z = patch.z + SinF(angle) * radius;
      float y = patch.y;
      terrain.TerrainHeightAt(x, &y, z, 0);
      for (GrassCell& cell : cells) {
        if (!(cell.min.x < x && x < cell.max.x && cell.min.z < z && z < cell.max.z)) continue;
        cell.blades.push_back({x, y, z});
        if (y < cell.min.y) cell.min.y = y;
        if (y > cell.max.y) cell.max.y = y;
        break;
      }
    }
  }

  for (GrassCell& cell : cells) {
    if (cell.blades.empty()) continue;
    const UINT bytes =
        static_cast<UINT>(cell.blades.size()) * kVerticesPerBlade * kGrassVertexBytes;
    if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kGrassFormat, D3DPOOL_MANAGED,
                                          &cell.buffer))) {
      cell.buffer = nullptr;
      continue;
    }
    BYTE* data = nullptr;
    if (FAILED(cell.buffer->Lock(0, 0, &data, 0)) || !data) continue;
    GrassVertex* out = reinterpret_cast<GrassVertex*>(data);
    for (size_t b = 0; b < cell.blades.size(); ++b) {
      const Vec3& base = cell.blades[b];
      const float s = 2.0f + (SceneRandomFraction() - 0.5f) / 2.0f;
      for (int q = 0; q < 2; ++q) {
        Mat4 rotation, scaling, m;
        D3DXMatrixRotationY(&rotation, 3.1415927f * 0.5f * static_cast<float>(q));
        D3DXMatrixScaling(&scaling, s, 2.25f * s, s);
        D3DXMatrixMultiply(&m, &rotation, &scaling);
        m.m[3][0] = base.x / 0.25f;
        m.m[3][1] = base.y / 0.25f;
        m.m[3][2] = base.z / 0.25f;
        for (int c = 0; c < 6; ++c) {
          const Vec3 corner(kBladeTemplate[c].x, kBladeTemplate[c].y, kBladeTemplate[c].z);
          Vec4 placed;
          D3DXVec3Transform(&placed, &corner, &m);
          out[b * kVerticesPerBlade + 6 * q + c] = {placed.x, placed.y, placed.z,
                                                    kBladeTemplate[c].u, kBladeTemplate[c].v};
        }
      }
    }
    cell.buffer->Unlock();
  }

  CreatePackVertexShader(device, "shaders\\grass.vsh", kGrassDeclaration, &shader);
}

namespace {

// What the passes after the grass expect, whether or not any grass was drawn.
void RestoreAfterGrass(IDirect3DDevice8* device) {
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

}  // namespace

void Grass::DrawGrass(IDirect3DDevice8* device, const SceneContext& scene) {
  // Without its shader the blades could not stand up from their baked build units; the states
  // the scene set for them are put back all the same.
  if (shader == 0) {
    RestoreAfterGrass(device);
    return;
  }
  SetConstant(device, 0, 0.0f, 0.5f, 1.0f, 2.0f);
  SetConstant(device, 1, scene.windPhase, 0.0f, 0.0f, 0.0f);
  SetConstant(device, 8, -0.16161616f, 0.0083333f, -0.00019841f, 0.0000027557310f);
  SetConstant(device, 10, 1.07f, 0.0f, 0.0f, 0.0f);
  SetConstant(device, 11, 0.4f, 0.4f, 0.0f, 0.25f);
  SetConstant(device, 12, -0.2f, -0.133f, -0.233f, -0.1f);
  SetConstant(device, 13, 0.1f, 0.2f, 0.3f, 0.3f);
  SetConstant(device, 14, -0.006f, -0.012f, 0.024f, 0.048f);
  SetConstant(device, 15, -0.003f, -0.006f, -0.012f, -0.048f);
  SetConstant(device, 16, 0.105f, 0.21f, 0.245f, 0.35f);
  SetConstant(device, 17, 4.0f, 3.1415927f / 2.0f, 3.1415927f, 2.0f * 3.1415927f);
  SetConstant(device, 18, 0.35f, 0.1f, 0.1f, 0.03f);
  SetConstant(device, 19, 0.6f, 0.7f, 0.2f, 0.0f);

  Mat4 world, worldView, worldViewProjection, transposed;
  D3DXMatrixScaling(&world, 0.25f, 0.25f, 0.25f);
  const Mat4 view = DeviceTransform(device, D3DTS_VIEW);
  const Mat4 projection = DeviceTransform(device, D3DTS_PROJECTION);
  D3DXMatrixMultiply(&worldView, &world, &view);
  D3DXMatrixMultiply(&worldViewProjection, &worldView, &projection);
  D3DXMatrixTranspose(&transposed, &worldViewProjection);
  device->SetVertexShaderConstant(4, &transposed, 4);

  device->SetVertexShader(kGrassFormat);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHAREF, 100);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);

  // The blades sample their texture from the nearest mip level, not a blend of two: on a
  // software rasteriser the second level is about a third of the pass, and thin alpha-tested
  // blades in the wind show no seam where the level changes.
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  scene.textures.BindTexture(0, texture);
  device->SetVertexShader(shader);
  for (const GrassCell& cell : cells) {
    if (cell.blades.empty() || !cell.buffer) continue;
    const Vec3 corners[8] = {
        {cell.min.x, cell.min.y, cell.min.z}, {cell.max.x, cell.min.y, cell.min.z},
        {cell.min.x, cell.max.y, cell.min.z}, {cell.max.x, cell.max.y, cell.min.z},
        {cell.min.x, cell.min.y, cell.max.z}, {cell.max.x, cell.min.y, cell.max.z},
        {cell.min.x, cell.max.y, cell.max.z}, {cell.max.x, cell.max.y, cell.max.z},
    };
    if (!BoxInFrustum(corners, scene.viewFrustum)) continue;
    device->SetStreamSource(0, cell.buffer, kGrassVertexBytes);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(cell.blades.size() * 4));
  }

  RestoreAfterGrass(device);
}
