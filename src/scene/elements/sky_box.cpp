// The sky: a 2000 x 1500 x 2000 box of six textured faces drawn around the eye with the view's
// translation removed, so it never comes nearer or moves away.
#include "scene/elements/sky_box.h"

#include "gfx/buffer_pool.h"
#include "gfx/texture_batch.h"
#include "math/vertex_types.h"
#include "scene/device_matrix.h"
#include "scene/elements/byte_reader.h"
#include "scene/elements/scene_pack_file.h"
#include "scene/scene_context.h"

namespace {

// Texture coordinates are inset from the edges so the faces' borders do not bleed together.
constexpr float kIn = 0.0025f;
constexpr float kOut = 1.0f - 0.0025f;

struct SkyCorner {
  float x, y, z, nx, ny, nz, u, v;
};

// Six faces of two triangles: +Z wall, -Z wall, -X wall, +X wall, ceiling, floor. Every normal
// points into the box.
constexpr SkyCorner kSkyCorners[36] = {
    {-1000, -750, 1000, 0, 0, -1, kOut, kOut}, {-1000, 750, 1000, 0, 0, -1, kOut, kIn},
    {1000, 750, 1000, 0, 0, -1, kIn, kIn},     {1000, 750, 1000, 0, 0, -1, kIn, kIn},
    {1000, -750, 1000, 0, 0, -1, kIn, kOut},   {-1000, -750, 1000, 0, 0, -1, kOut, kOut},

    {-1000, 750, -1000, 0, 0, 1, kIn, kIn},    {-1000, -750, -1000, 0, 0, 1, kIn, kOut},
    {1000, 750, -1000, 0, 0, 1, kOut, kIn},    {1000, -750, -1000, 0, 0, 1, kOut, kOut},
    {1000, 750, -1000, 0, 0, 1, kOut, kIn},    {-1000, -750, -1000, 0, 0, 1, kIn, kOut},

    {-1000, -750, -1000, 1, 0, 0, kOut, kOut}, {-1000, 750, -1000, 1, 0, 0, kOut, kIn},
    {-1000, 750, 1000, 1, 0, 0, kIn, kIn},     {-1000, 750, 1000, 1, 0, 0, kIn, kIn},
    {-1000, -750, 1000, 1, 0, 0, kIn, kOut},   {-1000, -750, -1000, 1, 0, 0, kOut, kOut},

    {1000, 750, -1000, -1, 0, 0, kIn, kIn},    {1000, -750, -1000, -1, 0, 0, kIn, kOut},
    {1000, 750, 1000, -1, 0, 0, kOut, kIn},    {1000, 750, 1000, -1, 0, 0, kOut, kIn},
    {1000, -750, -1000, -1, 0, 0, kIn, kOut},  {1000, -750, 1000, -1, 0, 0, kOut, kOut},

    {-1000, 750, -1000, 0, -1, 0, kIn, kIn},   {1000, 750, -1000, 0, -1, 0, kIn, kOut},
    {1000, 750, 1000, 0, -1, 0, kOut, kOut},   {1000, 750, 1000, 0, -1, 0, kOut, kOut},
    {-1000, 750, 1000, 0, -1, 0, kOut, kIn},   {-1000, 750, -1000, 0, -1, 0, kIn, kIn},

    {1000, -750, -1000, 0, 1, 0, kOut, kOut},  {-1000, -750, -1000, 0, 1, 0, kIn, kOut},
    {1000, -750, 1000, 0, 1, 0, kOut, kIn},    {1000, -750, 1000, 0, 1, 0, kOut, kIn},
    {-1000, -750, -1000, 0, 1, 0, kIn, kOut},  {-1000, -750, 1000, 0, 1, 0, kIn, kIn},
};

}  // namespace

SkyBox::SkyBox() : vertexBuffer(-1), setCount(0), sets() {}

void SkyBox::BuildSkyBox(IDirect3DDevice8*, BufferPool& buffers) {
  SceneVertex vertices[36];
  for (int i = 0; i < 36; ++i) {
    const SkyCorner& c = kSkyCorners[i];
    vertices[i] = SceneVertex({c.x, c.y, c.z}, {c.nx, c.ny, c.nz}, c.u, c.v, 0xFFFFFFFF);
  }
  buffers.CreateVB(vertexBuffer, kSceneVertexFormat, 36);
  buffers.FillVB(vertexBuffer, vertices, sizeof vertices);
}

void SkyBox::LoadSkyBox(const char*, const uint8_t* buffer, uint32_t length) {
  // A file that announces more sets than it holds keeps only the complete ones; the table holds
  // at most kMaxSkyBoxSets.
  setCount = 0;
  ByteReader reader(buffer, length);
  int32_t announced = 0;
  if (!reader.I32(announced) || announced <= 0) return;
  for (int32_t s = 0; s < announced && s < kMaxSkyBoxSets; ++s) {
    SkyBoxSet set{};
    for (TextureRecord& face : set.faces) {
      if (!reader.String(face.name, sizeof face.name)) return;
      face.directory[0] = '\0';
      face.index = -1;
    }
    sets[setCount++] = set;
  }
}

void SkyBox::LoadSkyBoxTextures(IDirect3DDevice8*, TextureStore& textures) {
  // Every face is extracted first, so the later faces are prepared while the first are created.
  TextureBatch batch(textures);
  for (int s = 0; s < setCount; ++s) {
    for (TextureRecord& face : sets[s].faces) {
      ScenePackFile file(face.name);
      const std::uint32_t length = file.length();
      batch.Add(file.Release(), length, face.name, "");
    }
  }
  int next = 0;
  for (int s = 0; s < setCount; ++s) {
    for (TextureRecord& face : sets[s].faces) batch.Load(next++, &face);
  }
}

void SkyBox::DrawSkyBox(IDirect3DDevice8* device, const SceneContext& scene, int set) {
  if (set < 0 || set >= setCount) return;
  Mat4 view = DeviceTransform(device, D3DTS_VIEW);
  Mat4 centred = view;
  centred.m[3][0] = 0.0f;
  centred.m[3][1] = 0.0f;
  centred.m[3][2] = 0.0f;
  centred.m[3][3] = 1.0f;
  SetDeviceTransform(device, D3DTS_VIEW, centred);
  scene.buffers.BindVB(0, vertexBuffer);
  for (int k = 0; k < 6; ++k) {
    scene.textures.BindTexture(0, sets[set].faces[k]);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 6 * k, 2);
  }
  SetDeviceTransform(device, D3DTS_VIEW, view);
}
