#pragma once
// What the valley plays: up to two looping music streams and six looping positional effects,
// gated by the "Music" and "SFX" settings, at the "MusicVolume" master volume. The application
// starts them once after loading (Init), moves the effects every frame so they keep their places
// in the world as the camera flies (Place, with the frame's view matrix), and stops them at
// shutdown (Free). All sound data are resources of the program.

#include <cstdint>

#include "log/event_log.h"
#include "math/matrix.h"
#include "math/vector_types.h"
#include "platform/os/win_types.h"
#include "sound/sound_manager.h"

// Resource ids of the sounds.
constexpr int kFirstMusicResource = 468;   // "SOUND": Ogg Vorbis, 96 s
constexpr int kSecondMusicResource = 486;  // "SOUND": Ogg Vorbis, 60 s
constexpr int kRiverResource = 482;        // "WAVE": effects 5 and 6
constexpr int kBirdsResource = 483;        // "WAVE": effects 1, 2 and 3
constexpr int kWaterfallResource = 484;    // "WAVE": effect 4

// Flags of every effect sample: positioned in 3D (8), and a busy sample takes over its channel
// farthest from the listener (0x30000).
constexpr DWORD kSceneEffectFlags = AUDIO_SAMPLE_3D | AUDIO_SAMPLE_OVERRIDE;

struct SceneEffect {
  int resource;  // "WAVE" id
  float minDistance;
  float maxDistance;
  int innerAngle;
  int outerAngle;
  int outsideVolume;
  Vec3 position;  // world coordinates, fixed
};

// The line Init logs once every sound is started.
constexpr const char* kSoundInitCompleteLine = "SoundSys Init Comlete.";

constexpr int kSceneEffectCount = 6;
// Effects 1 to 6 (array slots 0 to 5).
extern const SceneEffect kSceneEffects[kSceneEffectCount];
// The order the effects are placed in each frame: 4, 5, 6, 1, 2, 3 (as array slots).
extern const int kScenePlacementOrder[kSceneEffectCount];

// The three stored settings the scene's sounds obey, under the settings' own names.
struct SceneSoundSettings {
  BOOL Music = FALSE;
  BOOL SFX = FALSE;
  std::int32_t MusicVolume = 0;  // its low byte is the master volume
};

class CSceneSounds {
 public:
  SoundManager manager;
  int firstStream = -1;   // stream index of "SOUND" 468, -1 when not loaded
  int secondStream = -1;  // stream index of "SOUND" 486
  int effects[kSceneEffectCount] = {-1, -1, -1, -1, -1, -1};  // sample indices, -1 when skipped
  BOOL music = FALSE;  // the gates as Init found them; Free honours the same ones
  BOOL sfx = FALSE;

  // Starts the sounds; window is the saver's window. Always logs "SoundSys Init Comlete.".
  void Init(const SceneSoundSettings& settings, CEventLog* log, HWND window);
  // Places the six effects relative to the camera: each world position through the view matrix
  // as a point, velocity zero. Does nothing unless "SFX" was on at Init.
  void Place(const Mat4& view);
  // Stops and frees everything, when either gate was on at Init.
  void Free();
};

// p transformed by m as a point (x, y, z, 1), divided by the resulting w.
Vec3 TransformPoint(const Vec3& p, const Mat4& m);
