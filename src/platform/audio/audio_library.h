#pragma once
// The audio library as the sound manager sees it: a table of the twenty operations it calls,
// resolved once by BindAudioLibrary from whichever back end the program installed. An entry that
// could not be bound is null, and callers test every entry before calling it.
//
// Semantics every back end keeps:
// - Handles are non-zero DWORDs; 0 means "failed". The last failure of any call is kept for
//   ErrorGetCode (AUDIO_OK after a success).
// - Positions are in a left-handed listener frame: +x right, +y up, +z straight ahead. The
//   listener never moves from the origin.
// - Volumes are percentages 0-100.

#include "platform/os/win_types.h"

using HAUDIOSAMPLE = DWORD;   // a loaded sample
using HAUDIOCHANNEL = DWORD;  // one playback of a sample
using HAUDIOSTREAM = DWORD;   // a stream; it is also its own channel

// Init flags.
constexpr DWORD AUDIO_DEVICE_3D = 4;  // the device must offer 3D positioning

// Sample, stream and channel flags.
constexpr DWORD AUDIO_SAMPLE_LOOP = 4;  // the channel restarts at its end
constexpr DWORD AUDIO_SAMPLE_3D = 8;    // positioned in 3D (mono data only)
// When every playback of a sample is busy, a new one takes over the busy channel farthest from
// the listener instead of failing.
constexpr DWORD AUDIO_SAMPLE_OVERRIDE = 0x30000;

// ChannelIsActive results.
constexpr DWORD AUDIO_ACTIVE_STOPPED = 0;
constexpr DWORD AUDIO_ACTIVE_PLAYING = 1;
constexpr DWORD AUDIO_ACTIVE_STALLED = 2;  // playing, but waiting for decoded data
constexpr DWORD AUDIO_ACTIVE_PAUSED = 3;

// ChannelSet3DAttributes modes.
constexpr int AUDIO_3DMODE_NORMAL = 0;    // position relative to the listener's origin
constexpr int AUDIO_3DMODE_RELATIVE = 1;  // position relative to the listener's head
constexpr int AUDIO_3DMODE_OFF = 2;       // not positioned: heard at the listener

// ErrorGetCode results. 21 is the one the sound manager tells apart; the rest are ours.
constexpr int AUDIO_OK = 0;
constexpr int AUDIO_ERROR_MEMORY = 1;      // out of memory
constexpr int AUDIO_ERROR_FORMAT = 2;      // data malformed or of an unsupported format
constexpr int AUDIO_ERROR_HANDLE = 3;      // not a live handle of the right kind
constexpr int AUDIO_ERROR_NOT_INIT = 4;    // Init has not succeeded
constexpr int AUDIO_ERROR_ALREADY = 5;     // Init called twice
constexpr int AUDIO_ERROR_ARGUMENT = 6;    // an argument out of range
constexpr int AUDIO_ERROR_NO_CHANNEL = 7;  // every playback of the sample is busy
constexpr int AUDIO_ERROR_DEVICE = 8;      // no output device could be opened
constexpr int AUDIO_ERROR_NO_3D = 21;      // the device offers no 3D positioning
constexpr int AUDIO_ERROR_UNKNOWN = 99;

struct AudioVector {
  float x, y, z;
};

// The table. Argument order and meaning follow the sound manager's calls.
struct AudioEntryPoints {
  // The long entry points keep their arguments beside their names.
  // clang-format off
  // device: 1 is the default output; frequency in Hz; flags AUDIO_DEVICE_3D; window and
  // identifier are accepted and unused here.
  BOOL (*Init)(int device, DWORD frequency, DWORD flags, HWND window, const void* identifier);
  int (*ErrorGetCode)();
  BOOL (*Start)();
  // Master output gain in percent, or -1 on failure.
  int (*GetVolume)();
  BOOL (*SetVolume)(DWORD volume);
  // Distance factor (world units per metre), roll-off factor, Doppler factor; a negative value
  // leaves that factor unchanged. Takes effect at Apply3D.
  BOOL (*Set3DFactors)(float distance, float rolloff, float doppler);
  // Applies every 3D change made since the last call.
  void (*Apply3D)();
  // From memory when fromMemory is set: file points at length bytes of RIFF WAVE PCM starting at
  // offset. maxPlaybacks is the number of channels the sample may sound on at once.
  HAUDIOSAMPLE (*SampleLoad)(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                             DWORD maxPlaybacks, DWORD flags);
  HAUDIOCHANNEL (*SampleGetChannel)(HAUDIOSAMPLE sample, BOOL onlyNew);
  BOOL (*SampleStop)(HAUDIOSAMPLE sample);
  BOOL (*SampleFree)(HAUDIOSAMPLE sample);
  // From memory: an Ogg Vorbis file, decoded while it plays. The memory must outlive the stream.
  HAUDIOSTREAM (*StreamCreateFile)(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                                   DWORD flags);
  BOOL (*StreamFree)(HAUDIOSTREAM stream);
  DWORD (*ChannelIsActive)(DWORD handle);
  BOOL (*ChannelPlay)(DWORD handle, BOOL restart);
  BOOL (*ChannelSetFlags)(DWORD handle, DWORD flags);
  // Minimum and maximum distance (a maximum of 0 or less: no limit), cone angles in degrees and
  // the volume outside the outer cone in percent. Takes effect at Apply3D.
  BOOL (*ChannelSet3DAttributes)(DWORD handle, int mode, float minDistance, float maxDistance,
                                 int innerAngle, int outerAngle, int outsideVolume);
  // Any pointer may be null to leave that value as it is. Takes effect at Apply3D.
  BOOL (*ChannelSet3DPosition)(DWORD handle, const AudioVector* position,
                               const AudioVector* orientation, const AudioVector* velocity);
  BOOL (*Stop)();
  BOOL (*Free)();
  // clang-format on
};

// The program-wide binding. There is no module file on this platform: the back end is linked in,
// and "module" only records whether a binding is in force.
struct AudioLibraryBinding {
  const void* module;
  char filePath[260];
  AudioEntryPoints entry;
};

extern AudioLibraryBinding g_audioLibrary;

// Chooses the back end the next BindAudioLibrary resolves from (null: none, so nothing binds).
// The entry point installs the real one; tests install the fake or the loopback one.
void InstallAudioBackend(const AudioEntryPoints* backend);
const AudioEntryPoints* InstalledAudioBackend();

// Fills g_audioLibrary.entry from the installed back end; entries it lacks stay null.
void BindAudioLibrary();
// Clears the table. Returns 1 when a binding was released, 0 when nothing was bound.
int UnbindAudioLibrary();
