/*
 * Loads the scene's music and effects from the program's resources, starts them looping and keeps
 * the effects fixed in the world. Init copies the two gates and brings up the sound manager, and
 * every later step depends on those copies. The indices the manager returns are kept, with -1 for
 * a sound that was not loaded, which the manager ignores. Place then sends view-space positions
 * each frame, and Free shuts the manager down.
 */
#include "sound/scene_sounds.h"

#include "platform/os/win_api.h"

const SceneEffect kSceneEffects[kSceneEffectCount] = {
    {kBirdsResource, 15.0f, 0.0f, 360, 360, 0, Vec3(-5.29f, 3.5f, -74.21f)},
    {kBirdsResource, 15.0f, 0.0f, 360, 360, 0, Vec3(-29.89f, 9.0f, 58.39f)},
    {kBirdsResource, 15.0f, 0.0f, 360, 360, 0, Vec3(-48.45f, 6.15f, -50.41f)},
    {kWaterfallResource, 35.0f, 0.0f, 360, 360, 35, Vec3(31.1f, 1.25f, -2.58f)},
    {kRiverResource, 20.0f, 0.0f, 360, 360, 20, Vec3(-33.0f, 0.0f, -3.0f)},
    {kRiverResource, 20.0f, 0.0f, 360, 360, 20, Vec3(-10.0f, 0.0f, -3.0f)},
};

// Must name each slot exactly once, because Place moves just the slots listed here.
const int kScenePlacementOrder[kSceneEffectCount] = {3, 4, 5, 0, 1, 2};

namespace {

// The bytes of a resource of the program's own module, or null when it is missing, empty or
// cannot be loaded and locked.
const void* ResourceBytes(const char* type, int id, DWORD* size) {
  // A null module means the program's executable. Its resource memory stays valid while the
  // program runs and needs no freeing, so the pointer can be handed on to a stream that reads it
  // during playback.
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return nullptr;
  *size = SizeofResource(nullptr, found);
  if (*size == 0) return nullptr;
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) return nullptr;
  return LockResource(loaded);
}

}  // namespace

// Treats p as a row vector, so the translation sits in the fourth row. With no rotation and a
// fourth row of (10, 0, 0, 1), the point (1, 2, 3) becomes (11, 2, 3) with w = 1. A matrix that
// yields w = 0 must not be passed.
Vec3 TransformPoint(const Vec3& p, const Mat4& m) {
  float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  return Vec3(x / w, y / w, z / w);
}

void CSceneSounds::Init(const SceneSoundSettings& settings, CEventLog* log, HWND window) {
  music = settings.Music;
  sfx = settings.SFX;
  if (music || sfx) {
    // Set before manager.Init, which applies this volume once the device has started. The mask
    // keeps the low byte: 100 stays 100, while 300 would become 44.
    manager.volume = static_cast<BYTE>(settings.MusicVolume & 0xFF);
    manager.Init(window);
  }
  DWORD size = 0;
  if (music) {
    if (const void* bytes = ResourceBytes("SOUND", kFirstMusicResource, &size)) {
      firstStream = manager.LoadStreamFromMemory(bytes, size, 0);
      manager.PlayStream(firstStream, TRUE);
    }
  }
  // Either gate is enough for the second stream, so it plays with effects alone as well.
  if (music || sfx) {
    if (const void* bytes = ResourceBytes("SOUND", kSecondMusicResource, &size)) {
      secondStream = manager.LoadStreamFromMemory(bytes, size, 0);
      manager.PlayStream(secondStream, TRUE);
    }
  }
  if (sfx) {
    for (int i = 0; i < kSceneEffectCount; ++i) {
      const SceneEffect& e = kSceneEffects[i];
      const void* bytes = ResourceBytes("WAVE", e.resource, &size);
      // A skipped effect keeps index -1, and the manager's calls for it do nothing.
      if (bytes == nullptr) continue;
      effects[i] = manager.LoadSampleFromMemory(bytes, size, kSceneEffectFlags);
      // Playing comes first because it assigns the channel that the 3D attributes are then set on.
      manager.PlaySample(effects[i], TRUE);
      manager.SetSample3DAttributes(effects[i], e.minDistance, e.maxDistance, e.innerAngle,
                                    e.outerAngle, e.outsideVolume);
    }
  }
  if (log != nullptr) log->Line(kSoundInitCompleteLine);
}

void CSceneSounds::Place(const Mat4& view) {
  if (!sfx) return;
  for (int slot : kScenePlacementOrder) {
    manager.SetSample3DPosition(effects[slot], TransformPoint(kSceneEffects[slot].position, view),
                                Vec3(0.0f, 0.0f, 0.0f));
  }
}

// The manager counts as enabled from construction, so the gates are what keep Shutdown from
// running on a device that Init did not start.
void CSceneSounds::Free() {
  if (music || sfx) manager.Shutdown();
}
