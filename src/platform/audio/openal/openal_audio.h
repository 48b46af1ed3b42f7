#pragma once
// The real audio back end: OpenAL Soft for mixing and 3D, libvorbisfile for the streams, which a
// thread of the back end's own keeps fed so that no frame ever waits for decoding.
//
// OpenAL's frame is right-handed (the listener looks down -z); the table's positions are in the
// left-handed listener frame (+z ahead), so z changes sign on the way in.
//
// A jump of a source (the camera cutting to another shot moves them all) is not heard as a step:
// from Apply3D on, the source glides from where it is heard to its new place over 0.85 s, its
// level changing evenly in decibels and its direction turning round the listener.
// Glides follow the mix's own time: the frames rendered on the loopback device, the wall clock on
// an output device. Small moves, and a playback's first position, are taken at once.

#include <cstdint>

#include "platform/audio/audio_library.h"

// The table of entry points of this back end, for InstallAudioBackend.
const AudioEntryPoints& OpenAlAudioEntryPoints();

// When set before Init, Init opens OpenAL's loopback device (16-bit stereo at Init's frequency)
// instead of an output device: nothing is heard, and the mix is pulled with RenderLoopbackAudio.
void SetOpenAlLoopback(bool useLoopback);
bool OpenAlLoopbackActive();  // a loopback device is open now
int OpenAlOutputRate();       // frames per second of the open device, 0 when none
// Mixes the next frames of the loopback device into out (interleaved stereo, 2 x frames
// values). Streams are fed before every slice, on the caller's thread, so the mix follows the
// caller's clock however fast or slow it runs. False when no loopback device is open.
bool RenderLoopbackAudio(std::int16_t* out, int frames);

// What OpenAL holds for a channel or stream after Apply3D (tests look at it): the position in
// OpenAL's own frame (where it is heard now, part way along a glide), and the distances. False
// for an unknown handle.
struct OpenAlSourceState {
  float position[3];
  float referenceDistance;
  float maxDistance;
  float rolloff;
  bool relative;
  bool looping;
};
bool QueryOpenAlSource(DWORD handle, OpenAlSourceState* state);
