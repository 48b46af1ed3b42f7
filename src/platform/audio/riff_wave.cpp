/*
 * Finds the sample data of a PCM wave image held in memory and describes it without copying. The
 * walk goes chunk by chunk: a "fmt " chunk is checked and remembered, other kinds are stepped
 * over, and the first "data" chunk fills in the result and ends the walk. The caller's info is
 * written only on success.
 */
#include "platform/audio/riff_wave.h"

#include <cstring>

namespace {

// Built from single bytes, so neither alignment nor the host's byte order matters; the casts keep
// a top byte of 0x80 or more from shifting into a signed int's sign bit.
std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint16_t kFormatPcm = 1;

}  // namespace

bool ParseRiffWave(const void* bytes, std::size_t length, RiffWaveInfo* info) {
  if (bytes == nullptr || info == nullptr || length < 12) return false;
  const std::uint8_t* file = static_cast<const std::uint8_t*>(bytes);
  if (std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0) return false;
  // The RIFF length may overstate what is present; only the bytes we have are walked.
  std::size_t end = length;
  std::uint32_t riffLength = Read32(file + 4);
  if (static_cast<std::uint64_t>(riffLength) + 8 < end)
    end = static_cast<std::size_t>(riffLength) + 8;

  bool haveFormat = false;
  int channels = 0, rate = 0, bits = 0, blockAlign = 0;
  std::size_t pos = 12;
  while (end - pos >= 8) {
    const std::uint8_t* chunk = file + pos;
    std::uint64_t chunkLength = Read32(chunk + 4);
    std::size_t bodyStart = pos + 8;
    std::size_t available = end - bodyStart;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkLength < 16 || chunkLength > available) return false;
      if (Read16(chunk + 8) != kFormatPcm) return false;
      channels = Read16(chunk + 10);
      rate = static_cast<int>(Read32(chunk + 12));
      blockAlign = Read16(chunk + 20);
      bits = Read16(chunk + 22);
      if (channels < 1 || channels > 2 || (bits != 8 && bits != 16)) return false;
      // A frame must be tightly packed, e.g. 2 channels * 16 bits / 8 = 4 bytes; this also keeps
      // the later division by blockAlign from dividing by zero.
      if (rate <= 0 || blockAlign != channels * bits / 8) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat || chunkLength > available) return false;
      // Drops a trailing partial frame: 10 bytes of 4-byte frames give 8.
      std::size_t whole = static_cast<std::size_t>(chunkLength) / blockAlign * blockAlign;
      if (whole == 0) return false;
      info->channels = channels;
      info->sampleRate = rate;
      info->bitsPerSample = bits;
      // Points into the caller's buffer, which must outlive every use of info->samples.
      info->samples = file + bodyStart;
      info->sampleBytes = whole;
      return true;
    }
    // Chunks are padded to an even length.
    std::uint64_t next = static_cast<std::uint64_t>(bodyStart) + chunkLength + (chunkLength & 1);
    // Compared in 64 bits before narrowing, so a huge chunk length cannot wrap pos backwards.
    if (next > end) return false;
    pos = static_cast<std::size_t>(next);
  }
  return false;
}
