#pragma once
// The owner of the audio device and of everything loaded into it: the master volume and two
// tables, samples (short sounds played on channels and placed in 3D) and streams
// (long compressed sounds decoded while they play), addressed by index. Every call into the
// audio library goes through the binding's table and is skipped when its entry is null.

#include <vector>

#include "math/vector_types.h"
#include "platform/audio/audio_library.h"
#include "platform/os/win_types.h"

struct SampleRecord {
  DWORD sample;  // library handle, 0 when loading failed
  char name[128];
  BYTE loaded;    // 1 when sample != 0
  DWORD channel;  // channel of the last playback, 0 before the first
  Vec3 position;  // last 3D position given
  Vec3 velocity;  // last 3D velocity given
};

struct StreamRecord {
  DWORD stream;  // library handle, 0 when creation failed
  char name[128];
  BYTE loaded;
};

// The two tables. Records are appended and never removed while the manager lives.
struct SoundTables {
  std::vector<SampleRecord> samples;
  std::vector<StreamRecord> streams;
};

// Flags of the library that the manager passes on.
constexpr DWORD SOUND_LOOP_FLAG = AUDIO_SAMPLE_LOOP;  // 4

class SoundManager {
 public:
  DWORD enabled = 1;       // cleared when the device cannot be started, and by Shutdown
  BYTE volume = 100;       // master volume 0-100
  BYTE savedVolume = 100;  // the output volume found when the device started
  SoundTables tables;      // what was loaded, addressed by the indices the loads returned

  void Init(HWND window);
  void SetVolume(BYTE v);
  int LoadSampleFromMemory(const void* data, DWORD length, DWORD flags);
  int LoadStreamFromMemory(const void* data, DWORD length, DWORD flags);
  void PlaySample(int index, BOOL loop);
  void SetSample3DAttributes(int index, float minDistance, float maxDistance, int innerAngle,
                             int outerAngle, int outsideVolume);
  void SetSample3DPosition(int index, const Vec3& position, const Vec3& velocity);
  void PlayStream(int index, BOOL loop);
  void Shutdown();

  // True when index names a loaded record of that table.
  bool ValidSample(int index) const;
  bool ValidStream(int index) const;
};
