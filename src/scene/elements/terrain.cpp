// The ground: a grid of vertices from "Land.eld", each carrying one ground texture. Triangles
// whose corners share a texture are drawn opaque; mixed triangles are drawn over a black base,
// once per texture involved, with per-corner alphas that add up to 255 so the textures
// cross-fade. Everything is built once at load; a frame costs two draws per texture at most.
#include "scene/elements/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/texture_batch.h"
#include "math/matrix.h"
#include "math/vertex_types.h"
#include "scene/elements/byte_reader.h"
#include "scene/elements/scene_pack_file.h"
#include "scene/scene_context.h"

namespace {

constexpr uint32_t kCellRecordBytes = 16;
constexpr int32_t kMaxGridVertices = 65536;  // far beyond any real grid; keeps buffers bounded
constexpr UINT kTriangleBytes = 3 * sizeof(SceneVertex);  // 108
const char* const kTerraFolder = "Texture/Terra/";

int TruncateToIndex(float value, int highest) {
  // The float is limited before the conversion, so a wild coordinate cannot overflow the int.
  if (!(value > 0.0f)) return 0;
  if (value >= static_cast<float>(highest)) return highest;
  return static_cast<int>(value);
}

}  // namespace

Terrain::Terrain()
    : columns(0),
      rows(0),
      sizeX(0),
      sizeZ(0),
      stepX(0),
      stepZ(0),
      tilingPeriod(3),
      cells(nullptr),
      layerCount(0),
      layers() {}

Terrain::~Terrain() {
  std::free(cells);
  for (TerrainLayer& layer : layers) {
    if (layer.solidVertices) layer.solidVertices->Release();
    if (layer.blendVertices) layer.blendVertices->Release();
  }
}

void Terrain::LoadTerrain(IDirect3DDevice8* device, const char*, const uint8_t* buffer,
                          uint32_t length) {
  // A file that breaks the format or the limits leaves the scene without terrain.
  ByteReader reader(buffer, length);
  uint32_t nameCount = 0;
  if (!reader.U32(nameCount) || nameCount > kMaxTerrainLayers - 1) return;

  TerrainLayer parsed[kMaxTerrainLayers] = {};
  std::strcpy(parsed[0].name, "Black.bmp");
  for (uint32_t k = 1; k <= nameCount; ++k) {
    if (!reader.String(parsed[k].name, sizeof parsed[k].name)) return;
  }
  float fileSizeX = 0, fileSizeZ = 0;
  uint32_t fileColumns = 0, fileRows = 0;
  if (!reader.F32(fileSizeX) || !reader.F32(fileSizeZ) || !reader.U32(fileColumns) ||
      !reader.U32(fileRows))
    return;
  if (fileColumns < 2 || fileRows < 2 || fileColumns > kMaxGridVertices ||
      fileRows > kMaxGridVertices ||
      static_cast<uint64_t>(fileColumns) * fileRows > kMaxGridVertices)
    return;
  if (!std::isfinite(fileSizeX) || !std::isfinite(fileSizeZ)) return;
  const uint32_t cellCount = fileColumns * fileRows;
  if (reader.remaining() / kCellRecordBytes < cellCount) return;

  TerrainCell* grid = static_cast<TerrainCell*>(std::calloc(cellCount, sizeof(TerrainCell)));
  if (!grid) return;
  for (uint32_t i = 0; i < cellCount; ++i) {
    uint32_t slot = 0;
    reader.U32(slot);
    reader.F32(grid[i].x);
    reader.F32(grid[i].y);
    reader.F32(grid[i].z);
    // A slot the file does not name would index past the layer table: it is read as the black
    // base instead.
    grid[i].textureSlot = slot <= nameCount ? static_cast<int32_t>(slot) : 0;
    grid[i].brightness = 255;
  }

  std::free(cells);
  cells = grid;
  columns = static_cast<int32_t>(fileColumns);
  rows = static_cast<int32_t>(fileRows);
  sizeX = fileSizeX;
  sizeZ = fileSizeZ;
  stepX = sizeX / static_cast<float>(columns - 1);
  stepZ = sizeZ / static_cast<float>(rows - 1);
  layerCount = static_cast<int32_t>(nameCount) + 1;
  for (int32_t k = 0; k < layerCount; ++k) {
    std::memcpy(layers[k].name, parsed[k].name, sizeof layers[k].name);
    layers[k].solidCount = 0;
    layers[k].blendCount = 0;
  }

  BuildTerrainMesh(device);
}

Vec3 Terrain::VertexNormal(int c, int r) const {
  const Vec3 centre = CellPosition(c, r);
  Vec3 n(0, 0, 0);
  const bool left = c > 0, up = r > 0, right = c + 1 < columns, down = r + 1 < rows;
  const Vec3 L = left ? Vec3Subtract(CellPosition(c - 1, r), centre) : Vec3();
  const Vec3 U = up ? Vec3Subtract(CellPosition(c, r - 1), centre) : Vec3();
  const Vec3 R = right ? Vec3Subtract(CellPosition(c + 1, r), centre) : Vec3();
  const Vec3 D = down ? Vec3Subtract(CellPosition(c, r + 1), centre) : Vec3();
  if (left && up) n = Vec3Add(n, Vec3Cross(L, U));
  if (up && right) n = Vec3Add(n, Vec3Cross(U, R));
  if (right && down) n = Vec3Add(n, Vec3Cross(R, D));
  if (down && left) n = Vec3Add(n, Vec3Cross(D, L));
  const float length = Vec3Length(n);
  return length > 0.0f ? Vec3Scale(1.0f / length, n) : Vec3(0, 1, 0);
}

Vec3 Terrain::CellPosition(int c, int r) const {
  const TerrainCell& cell = cells[r * columns + c];
  return {cell.x, cell.y, cell.z};
}

SceneVertex Terrain::MeshVertex(int c, int r, int c0, int r0, uint32_t alpha) const {
  const TerrainCell& cell = cells[r * columns + c];
  const uint32_t b = cell.brightness;
  const uint32_t colour = (alpha << 24) | (b << 16) | (b << 8) | b;
  const float u =
      static_cast<float>((c0 % tilingPeriod) + (c - c0)) / static_cast<float>(tilingPeriod);
  const float v =
      1.0f - static_cast<float>((r0 % tilingPeriod) + (r - r0)) / static_cast<float>(tilingPeriod);
  return SceneVertex(CellPosition(c, r), VertexNormal(c, r), u, v, colour);
}

void Terrain::BuildTerrainMesh(IDirect3DDevice8* device) {
  const int capacity = (columns - 1) * (rows - 1) * 2;
  std::vector<SceneVertex> solid[kMaxTerrainLayers];
  std::vector<SceneVertex> blend[kMaxTerrainLayers];

  // Appends one triangle to a list unless the list is full (a texture touching more triangles
  // than a cell count allows cannot happen with a valid grid, but a buffer is never overrun).
  auto append = [&](std::vector<SceneVertex>& list, const int corner[3][2], int c0, int r0,
                    const uint32_t alphas[3]) {
    if (static_cast<int>(list.size() / 3) >= capacity) return;
    for (int i = 0; i < 3; ++i)
      list.push_back(MeshVertex(corner[i][0], corner[i][1], c0, r0, alphas[i]));
  };

  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      int triangles[2][3][2];
      int anchors[2][2];
      if ((c + r) % 2 == 1) {
        const int a[3][2] = {{c, r + 1}, {c, r}, {c + 1, r}};
        const int b[3][2] = {{c, r + 1}, {c + 1, r}, {c + 1, r + 1}};
        std::memcpy(triangles[0], a, sizeof a);
        std::memcpy(triangles[1], b, sizeof b);
        anchors[0][0] = c, anchors[0][1] = r;
        anchors[1][0] = c + 1, anchors[1][1] = r + 1;
      } else {
        const int a[3][2] = {{c, r}, {c + 1, r}, {c + 1, r + 1}};
        const int b[3][2] = {{c, r + 1}, {c, r}, {c + 1, r + 1}};
        std::memcpy(triangles[0], a, sizeof a);
        std::memcpy(triangles[1], b, sizeof b);
        anchors[0][0] = c, anchors[0][1] = r;
        anchors[1][0] = c, anchors[1][1] = r;
      }
      for (int t = 0; t < 2; ++t) {
        const int(&tri)[3][2] = triangles[t];
        const int anchorSlot = cells[anchors[t][1] * columns + anchors[t][0]].textureSlot;
        uint32_t flags[3];
        int slots[3];
        bool allSame = true;
        for (int i = 0; i < 3; ++i) {
          slots[i] = cells[tri[i][1] * columns + tri[i][0]].textureSlot;
          flags[i] = slots[i] == anchorSlot ? 255u : 0u;
          allSame = allSame && flags[i] == 255u;
        }
        if (allSame) {
          append(solid[anchorSlot], tri, c, r, flags);
          continue;
        }
        append(blend[anchorSlot], tri, c, r, flags);
        append(solid[0], tri, c, r, flags);
        for (int i = 0; i < 3; ++i) {
          if (flags[i] != 0u) continue;
          uint32_t own[3] = {0, 0, 0};
          own[i] = 255;
          append(blend[slots[i]], tri, c, r, own);
        }
      }
    }
  }

  // Each list gets a buffer of its own size (one triangle's when empty): the cell count bounds
  // every list, but most layers cover a few cells.
  auto bufferFor = [device](IDirect3DVertexBuffer8*& buffer, const std::vector<SceneVertex>& list) {
    if (buffer) buffer->Release();
    buffer = nullptr;
    const UINT bytes =
        static_cast<UINT>(std::max<std::size_t>(list.size() / 3, 1) * kTriangleBytes);
    if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kSceneVertexFormat,
                                          D3DPOOL_MANAGED, &buffer)))
      buffer = nullptr;
  };
  for (int32_t k = 0; k < layerCount; ++k) {
    TerrainLayer& layer = layers[k];
    bufferFor(layer.solidVertices, solid[k]);
    bufferFor(layer.blendVertices, blend[k]);
    layer.solidCount = WriteTriangles(layer.solidVertices, solid[k]);
    layer.blendCount = WriteTriangles(layer.blendVertices, blend[k]);
  }
}

int32_t Terrain::WriteTriangles(IDirect3DVertexBuffer8* buffer,
                                const std::vector<SceneVertex>& vertices) {
  if (!buffer || vertices.empty()) return 0;
  BYTE* data = nullptr;
  if (FAILED(buffer->Lock(0, 0, &data, 0)) || !data) return 0;
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(SceneVertex));
  buffer->Unlock();
  return static_cast<int32_t>(vertices.size() / 3);
}

void Terrain::LoadTerrainTextures(TextureStore& textures) {
  // Every layer's file is extracted first, so the later ones are prepared while the first are
  // created.
  TextureBatch batch(textures);
  for (int32_t k = 0; k < layerCount; ++k) {
    char path[160];
    std::snprintf(path, sizeof path, "%s%s", kTerraFolder, layers[k].name);
    ScenePackFile file(path);
    const std::uint32_t length = file.length();
    batch.Add(file.Release(), length, layers[k].name, kTerraFolder);
  }
  for (int32_t k = 0; k < layerCount; ++k) batch.Load(k, &layers[k].texture);
}

void Terrain::RenderTerrain(IDirect3DDevice8* device, const SceneContext& scene) {
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetVertexShader(kSceneVertexFormat);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  for (int32_t k = 0; k < layerCount; ++k) {
    if (layers[k].solidCount <= 0) continue;
    device->SetStreamSource(0, layers[k].solidVertices, sizeof(SceneVertex));
    scene.textures.BindTexture(0, layers[k].texture);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(layers[k].solidCount));
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (int32_t k = 0; k < layerCount; ++k) {
    if (layers[k].blendCount <= 0) continue;
    device->SetStreamSource(0, layers[k].blendVertices, sizeof(SceneVertex));
    scene.textures.BindTexture(0, layers[k].texture);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(layers[k].blendCount));
  }
  // The closing states later draws of the frame rely on, in the order they have always been set.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

bool Terrain::TerrainHeightAt(float x, float* y, float z, int layer) const {
  if (!cells || columns < 2 || rows < 2 || !(stepX > 0.0f) || !(stepZ > 0.0f)) return false;
  const int c = TruncateToIndex((sizeX / 2 + x) / stepX, columns - 2);
  const int r = TruncateToIndex((sizeZ / 2 - z) / stepZ, rows - 2);
  const float x0 = -sizeX / 2 + static_cast<float>(c) * stepX;
  const float z0 = sizeZ / 2 - static_cast<float>(r) * stepZ;

  Vec3 corner[3];
  corner[0] = CellPosition(c, r);
  if (z < (x0 - x) + z0) {
    corner[1] = CellPosition(c, r + 1);
  } else {
    corner[1] = CellPosition(c + 1, r);
  }
  corner[2] = CellPosition(c + 1, r + 1);

  Mat4 m = Mat4Identity();
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = corner[i].x;
    m.m[i][1] = corner[i].y;
    m.m[i][2] = corner[i].z;
  }
  const float d = Determinant3(m);
  Mat4 mx = m, my = m, mz = m;
  for (int i = 0; i < 3; ++i) {
    mx.m[i][0] = 1.0f;
    my.m[i][1] = 1.0f;
    mz.m[i][2] = 1.0f;
  }
  const float lift = static_cast<float>(layer + 1);
  if (d < -0.0001f || d > 0.0001f) {
    const float a = Determinant3(mx) / d;
    const float b = Determinant3(my) / d;
    const float cz = Determinant3(mz) / d;
    // A plane that stands vertical has no height to give; it falls back to the corner's.
    if (b != 0.0f) {
      *y = (1.0f - a * x - cz * z) / b + lift * 0.075f;
      return true;
    }
  }
  *y = corner[0].y + lift * 0.085f;
  return true;
}
