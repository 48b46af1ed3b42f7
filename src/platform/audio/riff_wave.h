#pragma once
// Reads the header of a RIFF WAVE file held in memory: PCM, 8 or 16 bits, one or two channels.
// Every chunk length is checked against the bytes actually present before it is followed, so a
// short or malformed file is refused instead of being read past its end.

#include <cstddef>
#include <cstdint>

struct RiffWaveInfo {
  int channels;                 // 1 or 2
  int sampleRate;               // frames per second
  int bitsPerSample;            // 8 (unsigned) or 16 (signed little-endian)
  const std::uint8_t* samples;  // first byte of the sample data, inside the caller's buffer
  std::size_t sampleBytes;      // whole frames only
};

// Returns true and fills *info when bytes[0..length) is a playable PCM WAVE file.
bool ParseRiffWave(const void* bytes, std::size_t length, RiffWaveInfo* info);
