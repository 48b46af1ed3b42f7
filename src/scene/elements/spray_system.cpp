// The waterfall: a cloud of camera-facing spray quads that the waterfall shader moves along a
// falling curve. The CPU writes the particle buffer once; every later frame only sets a few
// constants and draws.
#include "scene/elements/spray_system.h"

#include "math/vertex_types.h"
#include "platform/d3dx8/shader_assembler.h"
#include "scene/elements/scene_pack_file.h"
#include "scene/scene_context.h"
#include "scene/scene_random.h"

// Draws a waterfall as alpha-blended textured quads that a vertex shader places. LoadWaterfall
// prepares the template quad, the vertex buffer and the shader, and AddSprayParticle fills slots
// in a fixed table. The first DrawSpray that can lock the buffer expands the active slots into six
// vertices each; later calls reuse those vertices, so particles must be added before that first
// draw. The vertex writer, the declaration here and the shader's inputs have to agree on the
// layout.
const DWORD kWaterfallDeclaration[7] = {0x20000000, 0x40020000, 0x40020003, 0x40040005,
                                        0x40010007, 0x40010008, 0xFFFFFFFF};

namespace {

constexpr UINT kParticleVertexBytes = sizeof(SceneVertex2);                            // 44
// Room for a full table, 1500 x 6 x 44 bytes, so the fill loop needs no bounds check.
constexpr UINT kParticleBufferBytes = kSprayParticleCount * 6 * kParticleVertexBytes;  // 396000
constexpr DWORD kSprayColour = 0x2DFFFFFF;  // white at alpha 45

// The template quad every particle is built from: half-size 1 in its own XY plane (x, y, u, v).
constexpr float kQuadCorners[6][4] = {
    {-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0},
};

}  // namespace

// Writes *handle only when both assembly and creation succeed; after a failure the caller's value
// stands, so it should be 0 beforehand.
void CreatePackVertexShader(IDirect3DDevice8* device, const char* packName,
                            const DWORD* declaration, DWORD* handle) {
  ScenePackFile source(packName);
  if (!source.found()) return;
  ID3DXBuffer* code = nullptr;
  if (FAILED(D3DXAssembleShader(source.data(), source.length(), 0, nullptr, &code, nullptr)) ||
      !code)
    return;
  DWORD created = 0;
  if (SUCCEEDED(device->CreateVertexShader(
          declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &created, 0)))
    *handle = created;
  // The device keeps its own copy of the shader code, so the assembled buffer is released whether
  // or not creation succeeded.
  code->Release();
}

SpraySystem::SpraySystem()
    : particles(),
      smoke(),
      particleBuffer(nullptr),
      quad(),
      drawnCount(0),
      bufferFilled(false),
      shader(0) {}

SpraySystem::~SpraySystem() {
  if (particleBuffer) particleBuffer->Release();
}

void SpraySystem::LoadWaterfall(IDirect3DDevice8* device) {
  for (int j = 0; j < 6; ++j) {
    quad[j] = SceneVertex({kQuadCorners[j][0], kQuadCorners[j][1], 0.0f}, {0, 0, 1},
                          kQuadCorners[j][2], kQuadCorners[j][3], 0xFFFFFFFF);
  }
  // The managed pool keeps a system-memory copy, which is why the contents can be written once and
  // never refilled. An existing buffer is kept on a repeated call.
  if (!particleBuffer &&
      FAILED(device->CreateVertexBuffer(kParticleBufferBytes, D3DUSAGE_WRITEONLY,
                                        kSceneVertex2Format, D3DPOOL_MANAGED, &particleBuffer)))
    particleBuffer = nullptr;
  CreatePackVertexShader(device, "shaders\\WaterFall.vsh", kWaterfallDeclaration, &shader);
}

// Takes the first inactive slot and starts it at age 0. When all 1500 are active the particle is
// silently dropped.
void SpraySystem::AddSprayParticle(const Vec3& position, float motion1, float motion2,
                                   float motion3, float motion4, float startSize, float endSize,
                                   float lifetime, float opacity, float fadeOutStart) {
  for (SprayParticle& p : particles) {
    if (p.active) continue;
    p.position = position;
    p.motion[0] = motion1;
    p.motion[1] = motion2;
    p.motion[2] = motion3;
    p.motion[3] = motion4;
    p.active = true;
    p.age = 0.0f;
    p.lifetime = lifetime;
    p.opacity = opacity;
    p.fadeOutStart = fadeOutStart;
    p.startSize = startSize;
    p.endSize = endSize;
    return;
  }
}

void SpraySystem::DrawSpray(IDirect3DDevice8* device, const SceneContext& scene) {
  // With depth writes off, overlapping translucent quads, which are not sorted, do not hide one
  // another.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

  int active = 0;
  for (const SprayParticle& p : particles) active += p.active ? 1 : 0;

  if (!bufferFilled && particleBuffer) {
    BYTE* data = nullptr;
    if (SUCCEEDED(particleBuffer->Lock(0, 0, &data, 0)) && data) {
      SceneVertex2* out = reinterpret_cast<SceneVertex2*>(data);
      int k = 0;
      for (SprayParticle& p : particles) {
        if (!p.active) continue;
        // Linear in age: sizes 2 to 6 at age 1 of 4 give 3. A lifetime of zero would divide by
        // zero, so it takes startSize.
        p.size = p.lifetime > 0.0f ? p.startSize + (p.endSize - p.startSize) * p.age / p.lifetime
                                   : p.startSize;
        // One draw per particle, shared by its six vertices; different values would tear the quad
        // apart. A draw of 16384 gives about 25.
        const float phase = static_cast<float>(SceneRandom()) / 32767.0f * 50.0f;
        for (int j = 0; j < 6; ++j) {
          SceneVertex2& v = out[6 * k + j];
          v.position = quad[j].position;
          // The normal slot carries the particle's centre, while position holds only the template
          // corner; size and phase travel in the second texture coordinates.
          v.normal = p.position;
          v.color = kSprayColour;
          v.u0 = quad[j].u;
          v.v0 = quad[j].v;
          v.u1 = p.size;
          v.v1 = phase;
        }
        // Counts written particles, not slots, so inactive slots leave no gaps in the buffer.
        ++k;
      }
      particleBuffer->Unlock();
      // Set only after a successful lock, so a failed one is tried again at the next draw.
      bufferFilled = true;
      drawnCount = k;
    }
  }

  const float series[4] = {1.0f, -0.5f, 0.041f, -0.001388f};
  const float fold[4] = {5.5134954f, 0.18137315f, 5.5134954f, 10.05f};
  const float growth[4] = {3.0f, 8.0f, 0.0f, 0.0f};
  device->SetVertexShaderConstant(20, series, 1);
  device->SetVertexShaderConstant(21, fold, 1);
  device->SetVertexShaderConstant(22, growth, 1);

  // A particle added after the buffer was written has no vertices: only the written ones draw.
  // Without a shader the quads could not be placed, so the spray is skipped.
  const int n = active < drawnCount ? active : drawnCount;
  // With 100 particles written and 80 now active, the first 80 written quads draw.
  if (n > 0 && shader != 0 && particleBuffer) {
    device->SetStreamSource(0, particleBuffer, kParticleVertexBytes);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetVertexShader(shader);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    scene.textures.BindTexture(0, smoke);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * n);
    // Leaves additive blending as the destination factor for whatever draws next; this happens
    // only when spray was drawn.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  }

  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
