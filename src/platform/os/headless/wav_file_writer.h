#pragma once
// Writes 16-bit stereo PCM to a .wav file as it arrives; the header's sizes are filled in when
// the file is closed. The file takes its final name only once it was written whole.

#include <cstdint>
#include <string>

#include "platform/os/staged_file.h"

class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter() { Close(); }
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  bool Open(const char* path);
  bool IsOpen() const { return file_.stream() != nullptr; }
  // Appends interleaved stereo frames; the first call fixes the sample rate. False once a
  // write failed: the file is given up then and error() says why.
  bool Append(const std::int16_t* samples, int frames, int rate);
  // False when the file could not be finished (error() says why).
  bool Close();

  const std::string& error() const { return file_.error(); }

 private:
  bool WriteHeader(int rate, std::uint32_t dataBytes);

  StagedFile file_;
  std::uint32_t dataBytes_ = 0;
  int rate_ = 0;
  bool seekable_ = true;
};
