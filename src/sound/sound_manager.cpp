/*
 * Wraps the audio library behind two tables of samples and streams that callers address by index.
 * Init binds the library and starts the device, the loads append records, and the play and 3D
 * calls look a record up and pass its handle or channel on. A failed load still takes an index,
 * and the validity checks turn later calls on it into no-ops. A sample needs PlaySample before its
 * 3D calls, since playing is what gives it a channel. Shutdown releases the loaded sounds and then
 * the library.
 */
#include "sound/sound_manager.h"

#include <cstring>

namespace {

const AudioEntryPoints& Entry() { return g_audioLibrary.entry; }

void Apply3D() {
  if (Entry().Apply3D) Entry().Apply3D();
}

}  // namespace

// Rejects -1, which callers use for a sound that was not loaded, as well as the index of a record
// whose load failed.
bool SoundManager::ValidSample(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < tables.samples.size() &&
         tables.samples[index].loaded != 0;
}

bool SoundManager::ValidStream(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < tables.streams.size() &&
         tables.streams[index].loaded != 0;
}

void SoundManager::Init(HWND window) {
  BindAudioLibrary();
  const AudioEntryPoints& e = Entry();
  // When the entry is null the start counts as failed and the error branch decides what follows.
  BOOL started = e.Init ? e.Init(1, 44100, AUDIO_DEVICE_3D, window, nullptr) : FALSE;
  if (started) {
    if (e.Start) e.Start();
    // Read before SetVolume changes the output, so that Shutdown can put the user's own level
    // back.
    if (e.GetVolume) savedVolume = static_cast<BYTE>(e.GetVolume());
    SetVolume(volume);
  } else {
    // A device without 3D still plays; any other failure leaves the manager silent. Without an
    // error entry the cause is unknown, which counts as a failure of the device.
    int code = e.ErrorGetCode ? e.ErrorGetCode() : AUDIO_ERROR_UNKNOWN;
    if (code != AUDIO_ERROR_NO_3D) enabled = 0;
  }
  if (e.Set3DFactors) e.Set3DFactors(-1.0f, 1.0f, -1.0f);
  Apply3D();
}

// When the manager is disabled the volume field is left unchanged too, not just the device.
void SoundManager::SetVolume(BYTE v) {
  if (!enabled) return;
  volume = v;
  if (Entry().SetVolume) Entry().SetVolume(v);
}

// Appends a record even when loading fails, so the result is a valid table position in either
// case: the third load returns 2 whether or not the first two worked. Success shows in the
// record's loaded field, not in the returned index.
int SoundManager::LoadSampleFromMemory(const void* data, DWORD length, DWORD flags) {
  SampleRecord record = {};
  if (Entry().SampleLoad) record.sample = Entry().SampleLoad(TRUE, data, 0, length, 1, flags);
  std::strcpy(record.name, "Sample");
  record.loaded = record.sample != 0 ? 1 : 0;
  record.channel = 0;
  tables.samples.push_back(record);
  return static_cast<int>(tables.samples.size()) - 1;
}

// Follows the same index rule as the samples. The stream is decoded while it plays, so the caller
// must keep the data in memory until the stream is freed.
int SoundManager::LoadStreamFromMemory(const void* data, DWORD length, DWORD flags) {
  StreamRecord record = {};
  if (Entry().StreamCreateFile)
    record.stream = Entry().StreamCreateFile(TRUE, data, 0, length, flags);
  std::strcpy(record.name, "Stream");
  record.loaded = record.stream != 0 ? 1 : 0;
  tables.streams.push_back(record);
  return static_cast<int>(tables.streams.size()) - 1;
}

// Starts the sample on a channel obtained from the library and remembers that channel in the
// record, where the 3D setters find it. A call while the sample still sounds returns early and
// leaves its loop setting as it was.
void SoundManager::PlaySample(int index, BOOL loop) {
  if (!ValidSample(index)) return;
  const AudioEntryPoints& e = Entry();
  SampleRecord& record = tables.samples[index];
  // Restarts nothing that is already sounding (playing, stalled or paused).
  if (e.ChannelIsActive && e.ChannelIsActive(record.channel) != AUDIO_ACTIVE_STOPPED) return;
  // Without this entry no channel can be had, so the record keeps its old one.
  if (!e.SampleGetChannel) return;
  record.channel = e.SampleGetChannel(record.sample, FALSE);
  if (e.ChannelPlay) e.ChannelPlay(record.channel, TRUE);
  if (e.ChannelSetFlags) e.ChannelSetFlags(record.channel, loop ? SOUND_LOOP_FLAG : 0);
}

// The attributes belong to the channel of the last playback, not to the sample. If a later
// playback gets another channel, they have to be set again.
void SoundManager::SetSample3DAttributes(int index, float minDistance, float maxDistance,
                                         int innerAngle, int outerAngle, int outsideVolume) {
  if (!ValidSample(index)) return;
  const SampleRecord& record = tables.samples[index];
  if (Entry().ChannelSet3DAttributes) {
    Entry().ChannelSet3DAttributes(record.channel, AUDIO_3DMODE_NORMAL, minDistance, maxDistance,
                                   innerAngle, outerAngle, outsideVolume);
  }
  Apply3D();
}

void SoundManager::SetSample3DPosition(int index, const Vec3& position, const Vec3& velocity) {
  if (!ValidSample(index)) return;
  SampleRecord& record = tables.samples[index];
  // Stored even when the library has no position entry, so the record reflects the last request.
  record.position = position;
  record.velocity = velocity;
  if (Entry().ChannelSet3DPosition) {
    const AudioVector p = {record.position.x, record.position.y, record.position.z};
    const AudioVector v = {record.velocity.x, record.velocity.y, record.velocity.z};
    Entry().ChannelSet3DPosition(record.channel, &p, nullptr, &v);
  }
  Apply3D();
}

// The stream's handle serves as its channel, so nothing has to be obtained first. Unlike
// PlaySample, this does not check whether it is already sounding.
void SoundManager::PlayStream(int index, BOOL loop) {
  if (!ValidStream(index)) return;
  const StreamRecord& record = tables.streams[index];
  if (Entry().ChannelPlay) Entry().ChannelPlay(record.stream, TRUE);
  if (Entry().ChannelSetFlags) Entry().ChannelSetFlags(record.stream, loop ? SOUND_LOOP_FLAG : 0);
}

// Does nothing when the manager is disabled, which also covers a second call.
void SoundManager::Shutdown() {
  if (!enabled) return;
  const AudioEntryPoints& e = Entry();
  // Has to come while enabled is still set and the library is still bound, or the level would not
  // be restored. It also overwrites the volume field with the saved level.
  SetVolume(savedVolume);
  for (const SampleRecord& record : tables.samples) {
    if (e.SampleStop) e.SampleStop(record.sample);
    if (e.SampleFree) e.SampleFree(record.sample);
  }
  for (const StreamRecord& record : tables.streams) {
    if (e.StreamFree) e.StreamFree(record.stream);
  }
  if (e.Stop) e.Stop();
  if (e.Free) e.Free();
  // Comes last of the library steps, because the calls above go through the entries of the bound
  // library.
  UnbindAudioLibrary();
  enabled = 0;
}
