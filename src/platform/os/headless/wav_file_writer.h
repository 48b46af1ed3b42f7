#pragma once
// Writes 16-bit stereo PCM to a .wav file as it arrives; the header's sizes are filled in when
// the file is closed.

#include <cstdint>
#include <cstdio>

class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter() { Close(); }
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  bool Open(const char* path);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends interleaved stereo frames; the first call fixes the sample rate.
  void Append(const std::int16_t* samples, int frames, int rate);
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::uint32_t dataBytes_ = 0;
  int rate_ = 0;
};
