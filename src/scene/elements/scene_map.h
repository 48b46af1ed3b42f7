#pragma once
// The map of placed models and creatures ("Data/Map.emp").

#include <cstdint>

#include "math/matrix.h"
#include "math/vector_types.h"
#include "platform/d3d8/d3d8.h"
#include "scene/elements/mesh_model.h"

class BufferPool;
class TextureStore;
class TrackFollower;
struct SceneContext;

constexpr int kMaxMapModels = 50;
constexpr int kMaxMapEntries = 200;

struct MapModelSlot {
  CMeshModel model;
  char modelPath[108];  // "Models\" + a file name of at most 99 characters
  char animationPath[108];
  int32_t alphaRef;
};

struct MapEntry {
  // Read from the file.
  Vec3 position;
  float height;
  float fogStart;
  float fogEnd;
  float viewDistance;
  float reservedA;
  Mat4 rotation;
  int32_t model;
  float animationTime;
  int32_t startSegment;
  Vec3 trackOffset;
  int32_t track;  // -1: a static entry
  int32_t keepHeight;
  int32_t reservedB;
  int32_t watchFlag;
  float animationSpeed;
  // Kept at run time: the creature's TrackCursor and its moving flag.
  int32_t currentSegment;
  float distance;
  Vec3 trackPosition;
  float yaw;
  float pitch;
  bool moving;
};

class SceneMap {
 public:
  SceneMap();

  // Reads the map and loads its models, their buffers into `buffers`, their textures into
  // `textures`.
  void LoadMap(BufferPool& buffers, TextureStore& textures, const char* fileName,
               const uint8_t* buffer, uint32_t length);
  void UpdateMap(float dt);
  // Draws the entries in view; meshes outside the scene's view frustum are culled.
  void DrawMap(IDirect3DDevice8* device, const SceneContext& scene);
  // Draws each loaded model once where it stands, whatever its distance, watch flag, entry or
  // the view: nothing is culled.
  void DrawEveryModel(IDirect3DDevice8* device, const SceneContext& scene);

  uint8_t displaySwitch;
  int32_t modelCount;
  MapModelSlot models[kMaxMapModels];
  int32_t entryCount;
  MapEntry entries[kMaxMapEntries];
  uint8_t creatureMotion;
  TrackFollower* follower;
};
