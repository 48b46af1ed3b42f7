#pragma once
// One polygon model (.EMD) with its transform; the map owns one per model file. Meshes that
// carry skin links are posed by the model's animation (.ESA), which rewrites their vertex
// buffers in place.

#include <cstdint>
#include <vector>

#include "gfx/texture_store.h"
#include "math/matrix.h"
#include "math/vector_types.h"
#include "math/vertex_types.h"
#include "platform/d3d8/d3d8.h"

class BufferPool;
struct SceneContext;

struct SkinLink {
  int32_t bone;
  float weight;
  Vec3 vector;  // a position (position links) or a direction (normal links) in the bone's space
};

struct UvChannel {
  std::vector<Vec2> coordinates;
  std::vector<int32_t> faceIndices;  // three per face
};

struct ModelMaterial {
  TextureRecord primary;
  TextureRecord secondary;  // kept, never loaded
  int32_t addressU;         // 0: mirrored in U, anything else wrapped
  int32_t addressV;         // 1: mirrored in V, anything else wrapped
  D3DMATERIAL8 material;
};

struct PositionKey {
  int32_t time;
  Vec3 position;
};

struct RotationKey {
  int32_t time;
  float x, y, z, w;
};

struct ModelBone {
  char name[64];
  int32_t parent;
  std::vector<PositionKey> positionKeys;
  std::vector<RotationKey> rotationKeys;
  Mat4 full = Mat4Identity();  // rotation, then translation
  Mat4 rotationOnly = Mat4Identity();
};

struct ModelMesh {
  char name[50] = {};
  int32_t material = -1;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<int32_t> facePositions;  // three per face
  std::vector<int32_t> faceNormals;    // three per face
  std::vector<UvChannel> channels;
  std::vector<std::vector<SkinLink>> positionLinks;  // one list per position, or none
  std::vector<std::vector<SkinLink>> normalLinks;    // one list per normal, or none
  std::vector<SceneVertex2> unique;
  std::vector<uint16_t> uniquePosition;
  std::vector<uint16_t> uniqueNormal;
  std::vector<Vec3> skinnedPositions;
  std::vector<Vec3> skinnedNormals;
  bool alpha = false;
  Vec3 boxMax, boxMin, centre;
  float radius = 0.0f;
  int32_t vertexBuffer = -1;  // BufferPool handles
  int32_t indexBuffer = -1;

  int32_t FaceCount() const { return static_cast<int32_t>(facePositions.size() / 3); }
};

class CMeshModel {
 public:
  CMeshModel();

  // Parses a whole .EMD image and builds its buffers in `buffers`. Takes the malloc'd buffer
  // over and frees it; with no buffer, reads `fileName` from disk. E_FAIL leaves the model
  // empty.
  HRESULT LoadModel(BufferPool& buffers, const char* fileName, uint8_t* buffer, uint32_t length);
  void LoadModelTextures(TextureStore& textures);
  void SetModelPosition(float x, float y, float z);
  void SetModelScale(float sx, float sy, float sz);
  float ScaleModelToHeight(float height);
  void SetModelEulerAngles(float ax, float ay, float az);
  void SetModelRotationMatrix(const float matrix[16]);
  // Draws the meshes whose boxes are inside `frustum` (six planes, as ExtractFrustumPlanes),
  // from the scene's buffers and textures.
  void DrawModel(IDirect3DDevice8* device, const SceneContext& scene, const Vec4 frustum[6]);
  HRESULT ComputeModelBounds();

  // Attaches an .ESA image read against this model's bones; same ownership as LoadModel.
  HRESULT LoadAnimation(const char* fileName, uint8_t* buffer, uint32_t length);
  // Advances the animation time by dt ticks and poses every skinned mesh in `buffers`.
  void AnimateModel(BufferPool& buffers, float dt);

  float animationLength;
  float keyStep;
  bool animationLoaded;
  float animationTime;
  int32_t boneCount;
  uint16_t meshCount;
  uint16_t materialCount;
  std::vector<ModelBone> bones;
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  Vec3 placementPoint;
  Vec3 eulerAngles;
  int32_t eulerOrder;
  Mat4 rotation;
  Mat4 scaleMatrix;
  Mat4 world;
  bool dirty;
  Vec3 boxMax;
  Vec3 boxMin;
  float sx, sy, sz;
  Vec3 scaledHalfPositive;
  Vec3 scaledHalfNegative;
  bool hasAlphaMesh;
  int32_t alphaRef;

 private:
  void Clear();
  void RebuildWorld();
  void PoseBones();
  void SkinMesh(BufferPool& buffers, ModelMesh& mesh);
};

// Reads a whole file from disk into a malloc'd buffer; false (and the message models report)
// when it cannot be opened.
bool ReadModelFileFromDisk(const char* fileName, uint8_t** buffer, uint32_t* length);
