// The map of placed models: trees, crowns, trunks, a stump, bushes and rocks stand where the
// file puts them; butterflies and fish follow camera tracks through the shared follower, turn
// along their path, and are posed by their animation before every draw.
#include "scene/elements/scene_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "scene/device_matrix.h"
#include "scene/elements/byte_reader.h"
#include "scene/elements/scene_pack_file.h"
#include "scene/scene_context.h"
#include "scene/track_follower.h"

namespace {

constexpr float kCreatureTurnRate = 10.5f;
constexpr float kCameraTurnRate = 0.125f;

// SetRenderState takes a DWORD, but the fog distances are floats passed by bit pattern: 20.0f goes
// in as 0x41A00000. A plain cast would pass the integer 20, which read as a float is almost zero.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// One colour channel of the fog beyond fogEnd: base + span * f for the fraction f of the way to
// 150 units. f lies in (0, 1) for every finite fogEnd; a NaN fogEnd would make it a value no
// channel can take, so it is held to [0, 1].
DWORD FogChannel(float span, float base, float f) {
  // Written as a negated test so that NaN, for which every comparison is false, also becomes 0.
  if (!(f > 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  return static_cast<DWORD>(span * f + base) & 0xFF;
}

// Reads the 35 fields of one entry in file order.
bool ReadEntry(ByteReader& r, MapEntry& e) {
  r.F32(e.position.x), r.F32(e.position.y), r.F32(e.position.z);
  r.F32(e.height);
  // The matrix is stored row by row: value 6 goes to m[1][2].
  for (int i = 0; i < 16; ++i) r.F32(e.rotation.m[i / 4][i % 4]);
  r.F32(e.fogStart), r.F32(e.fogEnd), r.F32(e.viewDistance), r.F32(e.animationTime),
      r.F32(e.reservedA);
  r.I32(e.keepHeight);
  r.F32(e.animationSpeed);
  r.F32(e.trackOffset.x), r.F32(e.trackOffset.y), r.F32(e.trackOffset.z);
  r.I32(e.track), r.I32(e.startSegment), r.I32(e.watchFlag), r.I32(e.reservedB), r.I32(e.model);
  // The single reads are not tested; one check at the end decides for the whole entry, and LoadMap
  // discards an entry that fails it.
  return r.ok();
}

}  // namespace

SceneMap::SceneMap()
    : displaySwitch(0),
      modelCount(0),
      models(),
      entryCount(0),
      entries(),
      creatureMotion(0),
      follower(nullptr) {}

void SceneMap::LoadMap(BufferPool& buffers, TextureStore& textures, const char*,
                       const uint8_t* buffer, uint32_t length) {
  // At most 50 models and 200 entries are kept; names longer than their field are cut; an entry
  // naming a model that does not exist is kept and simply never drawn.
  ByteReader reader(buffer, length);
  int32_t announcedModels = 0;
  modelCount = 0;
  entryCount = 0;
  if (!reader.I32(announcedModels) || announcedModels < 0) return;
  // Goes through every announced model, even past the limit, because the entry list starts only
  // after the last model record.
  for (int32_t i = 0; i < announcedModels; ++i) {
    char modelName[100] = {}, animationName[100] = {};
    int32_t alpha = 0;
    if (!reader.String(modelName, sizeof modelName) ||
        !reader.String(animationName, sizeof animationName) || !reader.I32(alpha))
      return;
    if (modelCount >= kMaxMapModels) continue;
    // The slot is taken before loading and kept if loading fails. Entries refer to models by
    // index, so dropping a failed model would shift all those after it.
    MapModelSlot& slot = models[modelCount++];
    std::snprintf(slot.modelPath, sizeof slot.modelPath, "Models\\%s", modelName);
    std::snprintf(slot.animationPath, sizeof slot.animationPath, "Models\\%s", animationName);
    slot.alphaRef = alpha;

    MediaPack pack;
    LoadMediaPack(&pack, kMediaPackScene);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // LoadModel takes over the extracted buffer and frees it, so data can be reused for the
    // animation without a free here.
    if (PackExtract(&data, &size, slot.modelPath, &pack, kMediaPackPassword) &&
        SUCCEEDED(slot.model.LoadModel(buffers, slot.modelPath, data, size))) {
      slot.model.LoadModelTextures(textures);
      // The animation has to come after its model, since LoadAnimation reads one set of tracks for
      // each bone already loaded. If it fails, the model stays in its bind pose.
      if (PackExtract(&data, &size, slot.animationPath, &pack, kMediaPackPassword))
        slot.model.LoadAnimation(slot.animationPath, data, size);
    }
  }
  int32_t announcedEntries = 0;
  if (!reader.I32(announcedEntries)) return;
  for (int32_t i = 0; i < announcedEntries && entryCount < kMaxMapEntries; ++i) {
    MapEntry entry{};
    if (!ReadEntry(reader, entry)) return;
    entries[entryCount++] = entry;
  }
}

void SceneMap::UpdateMap(float dt) {
  for (int32_t i = 0; i < entryCount; ++i) {
    MapEntry& e = entries[i];
    if (creatureMotion && e.track != -1 && follower && e.track >= 0 &&
        e.track < follower->trackCount) {
      // One follower serves all entries, so each entry's own state is loaded into it, advanced,
      // and copied back below.
      follower->distance = e.distance;
      follower->segment = e.currentSegment;
      follower->currentTrack = e.track;
      follower->yaw = e.yaw;
      follower->pitch = e.pitch;
      follower->useTargets = false;
      follower->turnRate = kCreatureTurnRate;
      follower->AdvanceFollower(dt);
      // Only the turn rate and useTargets are put back to the camera's settings. Distance,
      // segment, track, yaw and pitch keep the last creature's values, so another user of the
      // follower must load its own.
      follower->turnRate = kCameraTurnRate;
      follower->useTargets = true;
      // A watched creature makes a single pass: once it has lapped, DrawMap hides it unless
      // displaySwitch is set.
      if (e.watchFlag && e.moving && follower->lapped) e.moving = false;
      e.yaw = follower->yaw;
      e.pitch = follower->pitch;
      e.trackPosition = follower->position;
      e.distance = follower->distance;
      e.currentSegment = follower->segment;
    }
    if (e.model >= 0 && e.model < modelCount) {
      CMeshModel& model = models[e.model].model;
      if (model.animationLoaded && model.animationLength > 0.0f) {
        // The time is kept per entry, because several entries may share a model. A dt of 0.02 at
        // speed 1 adds 2 ticks.
        e.animationTime += dt * 100.0f * e.animationSpeed;
        if (!std::isfinite(e.animationTime)) e.animationTime = 0.0f;
        if (e.animationTime > model.animationLength) {
          e.animationTime = std::fmod(e.animationTime, model.animationLength);
          // An exact multiple of the length shows the last frame, not the first: with a length of
          // 300, 650 folds to 50 but 600 becomes 300.
          if (e.animationTime == 0.0f) e.animationTime = model.animationLength;
        }
      }
    }
  }
}

void SceneMap::DrawMap(IDirect3DDevice8* device, const SceneContext& scene) {
  const Mat4 view = DeviceTransform(device, D3DTS_VIEW);
  for (int32_t i = 0; i < entryCount; ++i) {
    MapEntry& e = entries[i];
    if (e.watchFlag && !e.moving && !displaySwitch) continue;
    if (e.model < 0 || e.model >= modelCount) continue;
    CMeshModel& model = models[e.model].model;
    // Entries can share one CMeshModel, so scale, position, rotation and pose are all set again
    // for each entry before its draw.
    model.ScaleModelToHeight(e.height);

    // The view-space z of the entry's placed position, the row vector times the view matrix's
    // third column. Creatures are measured from this point too, not from where they are on their
    // track.
    const float depth = e.position.x * view.m[0][2] + e.position.y * view.m[1][2] +
                        e.position.z * view.m[2][2] + view.m[3][2];
    // -1 turns the limit off. The absolute value applies it behind the camera as well: a limit of
    // 80 drops depths of 100 and -100 alike.
    if (e.viewDistance != -1.0f && std::fabs(depth) > e.viewDistance) continue;

    // An entry with its own fog uses it up to fogEnd, then blends towards the scene's fog, which
    // applies unchanged from depth 150 on.
    if (e.fogStart != -1.0f) {
      if (depth <= e.fogEnd) {
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(e.fogStart));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(e.fogEnd));
        device->SetRenderState(D3DRS_FOGCOLOR, 0xFF094A6F);
      } else if (depth < 150.0f) {
        // With fogEnd 50 and depth 100, f is 0.5: the fog starts at fogStart - 15, ends at 100 and
        // has the colour 12, 105, 155. The colour runs from the entry fog's 9, 74, 111 to the
        // scene fog's 15, 136, 200.
        const float f = (depth - e.fogEnd) / (150.0f - e.fogEnd);
        device->SetRenderState(D3DRS_FOGSTART,
                               FloatBits(e.fogStart + (20.0f - (depth - e.fogEnd)) * f));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(depth));
        const DWORD red = FogChannel(6.0f, 9.0f, f);
        const DWORD green = FogChannel(62.0f, 74.0f, f);
        const DWORD blue = FogChannel(89.0f, 111.0f, f);
        device->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000 | (red << 16) | (green << 8) | blue);
      }
    }

    const bool creature = creatureMotion && e.track != -1;
    if (creature) {
      const Vec3 at = Vec3Subtract(e.trackPosition, e.trackOffset);
      // With keepHeight 1 the creature follows the track in x and z only and stays at its placed
      // height.
      model.SetModelPosition(at.x, e.keepHeight == 1 ? e.position.y : at.y, at.z);
      model.eulerOrder = 5;
      model.SetModelEulerAngles(0.0f, e.yaw, -e.pitch);
      Mat4 turned;
      // The angles must be set first, since this reads the model's rotation, combines it with the
      // entry's own and writes the result back.
      Mat4Multiply(turned, e.rotation, model.rotation);
      model.SetModelRotationMatrix(&turned.m[0][0]);
    } else {
      model.SetModelPosition(e.position.x, e.position.y, e.position.z);
      model.SetModelRotationMatrix(&e.rotation.m[0][0]);
    }
    model.animationTime = e.animationTime;
    // A step of 0 poses the model at the time just set without advancing it. It has to happen
    // right before the draw, because skinning overwrites vertex buffers that other entries may
    // share.
    model.AnimateModel(scene.buffers, 0.0f);
    model.alphaRef = models[e.model].alphaRef;
    model.DrawModel(device, scene, scene.viewFrustum);

    // Puts the scene's fog back, which entries without their own fog and later drawing rely on.
    if (e.fogStart != -1.0f) {
      device->SetRenderState(D3DRS_FOGSTART, FloatBits(20.0f));
      device->SetRenderState(D3DRS_FOGEND, FloatBits(150.0f));
      device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0F88C8);
    }
  }
}

// Draws each model once, with the transform and pose it was last given; entries, their fog and the
// scene's view frustum play no part.
void SceneMap::DrawEveryModel(IDirect3DDevice8* device, const SceneContext& scene) {
  for (int32_t i = 0; i < modelCount && i < kMaxMapModels; ++i) {
    CMeshModel& model = models[i].model;
    model.alphaRef = models[i].alphaRef;
    model.DrawModel(device, scene, kOpenViewFrustum);
  }
}
