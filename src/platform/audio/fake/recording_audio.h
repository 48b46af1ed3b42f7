#pragma once
// A recording audio back end for tests. Every call through its table is written to a log as one
// line ("ChannelPlay(0x201,1)"), and the results it gives are scripted by the test: whether Init
// succeeds and with which error, which loads fail, and when a channel stops sounding.

#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"

struct RecordingAudio {
  std::vector<std::string> calls;

  // Scripted results.
  BOOL initSucceeds = TRUE;
  int initError = AUDIO_ERROR_DEVICE;   // reported by ErrorGetCode after a failed Init
  int volume = 57;                      // what GetVolume reports before any SetVolume
  int sampleLoadCount = 0;              // SampleLoad calls so far (1-based numbering below)
  std::vector<int> failingSampleLoads;  // SampleLoad calls that return 0
  int streamCreateCount = 0;
  std::vector<int> failingStreamCreates;

  // State the fake keeps so its answers stay consistent.
  int lastError = AUDIO_OK;
  DWORD nextSample = 0x100;
  DWORD nextChannel = 0x200;
  DWORD nextStream = 0x300;
  std::map<DWORD, DWORD> channelState;   // channel or stream -> AUDIO_ACTIVE_*
  std::map<DWORD, DWORD> channelSample;  // channel -> its sample
  std::map<DWORD, AudioVector> channelPosition;

  // Lines of the log whose operation name is op ("ChannelPlay").
  std::vector<std::string> CallsTo(const std::string& op) const;
  // Number of log lines with that operation name.
  int CountOf(const std::string& op) const;
};

// The one fake instance the table's functions act on; Reset restores a fresh one.
RecordingAudio& TheRecordingAudio();
void ResetRecordingAudio();
const AudioEntryPoints& RecordingAudioEntryPoints();
