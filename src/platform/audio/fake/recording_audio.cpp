#include "platform/audio/fake/recording_audio.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

RecordingAudio g_fake;

// The buffer bounds a log line: vsnprintf cuts a longer one to 255 characters and still terminates
// it. Callers log before they validate, so refused calls appear in the log too.
void Log(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_fake.calls.emplace_back(line);
}

BOOL Succeed() {
  g_fake.lastError = AUDIO_OK;
  return TRUE;
}

// Returns FALSE so that a BOOL function can record the code and leave in one statement; functions
// returning handles use it for the code alone and then return 0.
BOOL Fail(int code) {
  g_fake.lastError = code;
  return FALSE;
}

bool Listed(const std::vector<int>& list, int n) {
  return std::find(list.begin(), list.end(), n) != list.end();
}

BOOL FakeInit(int device, DWORD frequency, DWORD flags, HWND, const void*) {
  Log("Init(%d,%u,%u)", device, frequency, flags);
  return g_fake.initSucceeds ? Succeed() : Fail(g_fake.initError);
}

int FakeErrorGetCode() {
  Log("ErrorGetCode()");
  return g_fake.lastError;
}

BOOL FakeStart() {
  Log("Start()");
  return Succeed();
}

int FakeGetVolume() {
  Log("GetVolume()");
  Succeed();
  return g_fake.volume;
}

BOOL FakeSetVolume(DWORD volume) {
  Log("SetVolume(%u)", volume);
  // The value is unsigned, so a caller's -1 arrives as a huge number and this one test refuses it
  // too. A refused call leaves the stored volume alone.
  if (volume > 100) return Fail(AUDIO_ERROR_ARGUMENT);
  g_fake.volume = static_cast<int>(volume);
  return Succeed();
}

BOOL FakeSet3DFactors(float distance, float rolloff, float doppler) {
  Log("Set3DFactors(%g,%g,%g)", distance, rolloff, doppler);
  return Succeed();
}

void FakeApply3D() { Log("Apply3D()"); }

HAUDIOSAMPLE FakeSampleLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                            DWORD maxPlaybacks, DWORD flags) {
  // Counted before the checks, so a failed load uses up a number as well.
  int n = ++g_fake.sampleLoadCount;
  Log("SampleLoad(%d,%u,%u,%u,0x%X)", fromMemory, offset, length, maxPlaybacks, flags);
  if (file == nullptr || length == 0 || Listed(g_fake.failingSampleLoads, n)) {
    Fail(AUDIO_ERROR_FORMAT);
    return 0;
  }
  Succeed();
  // Only a successful load takes a handle: with failingSampleLoads = {2}, three otherwise valid
  // loads on a fresh fake return 0x100, 0 and 0x101.
  return g_fake.nextSample++;
}

HAUDIOCHANNEL FakeSampleGetChannel(HAUDIOSAMPLE sample, BOOL onlyNew) {
  Log("SampleGetChannel(0x%X,%d)", sample, onlyNew);
  if (sample == 0) {
    Fail(AUDIO_ERROR_HANDLE);
    return 0;
  }
  // Each call makes a new channel, whatever onlyNew says; that argument is only logged. Both maps
  // get an entry, which SampleStop relies on to find a sample's channels.
  DWORD channel = g_fake.nextChannel++;
  g_fake.channelSample[channel] = sample;
  g_fake.channelState[channel] = AUDIO_ACTIVE_STOPPED;
  Succeed();
  return channel;
}

BOOL FakeSampleStop(HAUDIOSAMPLE sample) {
  Log("SampleStop(0x%X)", sample);
  for (auto& [channel, owner] : g_fake.channelSample) {
    if (owner == sample) g_fake.channelState[channel] = AUDIO_ACTIVE_STOPPED;
  }
  return sample != 0 ? Succeed() : Fail(AUDIO_ERROR_HANDLE);
}

BOOL FakeSampleFree(HAUDIOSAMPLE sample) {
  Log("SampleFree(0x%X)", sample);
  return sample != 0 ? Succeed() : Fail(AUDIO_ERROR_HANDLE);
}

HAUDIOSTREAM FakeStreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                                  DWORD flags) {
  int n = ++g_fake.streamCreateCount;
  Log("StreamCreateFile(%d,%u,%u,0x%X)", fromMemory, offset, length, flags);
  if (file == nullptr || length == 0 || Listed(g_fake.failingStreamCreates, n)) {
    Fail(AUDIO_ERROR_FORMAT);
    return 0;
  }
  DWORD stream = g_fake.nextStream++;
  // Streams share this map with channels, so the functions taking either need one lookup. The
  // different starting numbers, 0x200 and 0x300, keep the first 256 channels clear of the streams.
  g_fake.channelState[stream] = AUDIO_ACTIVE_STOPPED;
  Succeed();
  return stream;
}

BOOL FakeStreamFree(HAUDIOSTREAM stream) {
  Log("StreamFree(0x%X)", stream);
  return stream != 0 ? Succeed() : Fail(AUDIO_ERROR_HANDLE);
}

DWORD FakeChannelIsActive(DWORD handle) {
  Log("ChannelIsActive(0x%X)", handle);
  // Looked up with find because operator[] would add an entry, and the other functions take an
  // entry as proof that the handle is valid.
  auto it = g_fake.channelState.find(handle);
  return it == g_fake.channelState.end() ? AUDIO_ACTIVE_STOPPED : it->second;
}

BOOL FakeChannelPlay(DWORD handle, BOOL restart) {
  Log("ChannelPlay(0x%X,%d)", handle, restart);
  auto it = g_fake.channelState.find(handle);
  if (it == g_fake.channelState.end()) return Fail(AUDIO_ERROR_HANDLE);
  it->second = AUDIO_ACTIVE_PLAYING;
  return Succeed();
}

BOOL FakeChannelSetFlags(DWORD handle, DWORD flags) {
  Log("ChannelSetFlags(0x%X,%u)", handle, flags);
  return g_fake.channelState.count(handle) ? Succeed() : Fail(AUDIO_ERROR_HANDLE);
}

BOOL FakeChannelSet3DAttributes(DWORD handle, int mode, float minDistance, float maxDistance,
                                int innerAngle, int outerAngle, int outsideVolume) {
  Log("ChannelSet3DAttributes(0x%X,%d,%g,%g,%d,%d,%d)", handle, mode, minDistance, maxDistance,
      innerAngle, outerAngle, outsideVolume);
  return g_fake.channelState.count(handle) ? Succeed() : Fail(AUDIO_ERROR_HANDLE);
}

BOOL FakeChannelSet3DPosition(DWORD handle, const AudioVector* position,
                              const AudioVector* orientation, const AudioVector* velocity) {
  // A null vector is logged as zeros, so the log cannot tell it from the origin; channelPosition
  // can, since only a given position is stored there.
  AudioVector p = position ? *position : AudioVector{0, 0, 0};
  AudioVector v = velocity ? *velocity : AudioVector{0, 0, 0};
  Log("ChannelSet3DPosition(0x%X,(%g,%g,%g),%s,(%g,%g,%g))", handle, p.x, p.y, p.z,
      orientation ? "orientation" : "null", v.x, v.y, v.z);
  if (!g_fake.channelState.count(handle)) return Fail(AUDIO_ERROR_HANDLE);
  if (position) g_fake.channelPosition[handle] = *position;
  return Succeed();
}

BOOL FakeStop() {
  Log("Stop()");
  return Succeed();
}

BOOL FakeFree() {
  Log("Free()");
  return Succeed();
}

const AudioEntryPoints kTable = {
    FakeInit,
    FakeErrorGetCode,
    FakeStart,
    FakeGetVolume,
    FakeSetVolume,
    FakeSet3DFactors,
    FakeApply3D,
    FakeSampleLoad,
    FakeSampleGetChannel,
    FakeSampleStop,
    FakeSampleFree,
    FakeStreamCreateFile,
    FakeStreamFree,
    FakeChannelIsActive,
    FakeChannelPlay,
    FakeChannelSetFlags,
    FakeChannelSet3DAttributes,
    FakeChannelSet3DPosition,
    FakeStop,
    FakeFree,
};

}  // namespace

std::vector<std::string> RecordingAudio::CallsTo(const std::string& op) const {
  std::vector<std::string> out;
  for (const std::string& line : calls) {
    // Including the parenthesis makes the whole name count: "ChannelSet3D" does not match
    // "ChannelSet3DPosition(...".
    if (line.compare(0, op.size() + 1, op + "(") == 0) out.push_back(line);
  }
  return out;
}

int RecordingAudio::CountOf(const std::string& op) const {
  return static_cast<int>(CallsTo(op).size());
}

RecordingAudio& TheRecordingAudio() { return g_fake; }

// Assigns in place, so a reference from TheRecordingAudio stays valid, though references to
// elements of its old containers do not.
void ResetRecordingAudio() { g_fake = RecordingAudio(); }

const AudioEntryPoints& RecordingAudioEntryPoints() { return kTable; }
