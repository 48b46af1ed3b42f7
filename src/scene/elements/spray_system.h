#pragma once
// The waterfall's spray: particles falling along the waterfall shader's curve.

#include <cstdint>

#include "gfx/texture_store.h"
#include "math/vector_types.h"
#include "math/vertex_types.h"
#include "platform/d3d8/d3d8.h"

struct SceneContext;

constexpr int kSprayParticleCount = 1500;
constexpr int kSprayBufferVertices = 9000;

struct SprayParticle {
  Vec3 position;
  float motion[4];  // stored with the particle; not read by the drawing
  bool active;
  float age;
  float lifetime;
  float opacity;
  float fadeOutStart;
  float size;
  float startSize;
  float endSize;
};

class SpraySystem {
 public:
  SpraySystem();
  ~SpraySystem();
  SpraySystem(const SpraySystem&) = delete;
  SpraySystem& operator=(const SpraySystem&) = delete;

  void LoadWaterfall(IDirect3DDevice8* device);
  void AddSprayParticle(const Vec3& position, float motion1, float motion2, float motion3,
                        float motion4, float startSize, float endSize, float lifetime,
                        float opacity, float fadeOutStart);
  void DrawSpray(IDirect3DDevice8* device, const SceneContext& scene);

  SprayParticle particles[kSprayParticleCount];
  TextureRecord smoke;
  IDirect3DVertexBuffer8* particleBuffer;  // 9000 particle vertices; null until created
  SceneVertex quad[6];
  int32_t drawnCount;
  bool bufferFilled;
  DWORD shader;  // the waterfall vertex shader; 0 until created
};

// The waterfall shader's vertex declaration: v0, v3 FLOAT3; v5 D3DCOLOR; v7, v8 FLOAT2.
extern const DWORD kWaterfallDeclaration[7];

// Assembles a vs.1.1 source file of the scene pack and creates a vertex shader from it with the
// given declaration. Leaves *handle at 0 when the file is missing or does not assemble.
void CreatePackVertexShader(IDirect3DDevice8* device, const char* packName,
                            const DWORD* declaration, DWORD* handle);
