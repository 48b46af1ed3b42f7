/*
 * Streams 16-bit stereo samples behind a 44-byte header whose sizes are not known until the end.
 * Open writes a provisional header, Append adds samples and counts their bytes, and Close, where
 * the stream can seek, goes back to rewrite the header with the real rate and sizes before
 * committing the file.
 */
#include "platform/os/headless/wav_file_writer.h"

#include <cstdio>
#include <vector>

namespace {

void PutLe(unsigned char* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool WavFileWriter::WriteHeader(int rate, std::uint32_t dataBytes) {
  unsigned char header[44];
  const int channels = 2, bits = 16;
  // Close passes 0 when no frames were appended; the header then says 44100.
  std::uint32_t sampleRate = rate > 0 ? static_cast<std::uint32_t>(rate) : 44100u;
  header[0] = 'R';
  header[1] = 'I';
  header[2] = 'F';
  header[3] = 'F';
  // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
  PutLe(header + 4, 36 + dataBytes, 4);
  header[8] = 'W';
  header[9] = 'A';
  header[10] = 'V';
  header[11] = 'E';
  header[12] = 'f';
  header[13] = 'm';
  header[14] = 't';
  header[15] = ' ';
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);  // PCM
  PutLe(header + 22, channels, 2);
  PutLe(header + 24, sampleRate, 4);
  PutLe(header + 28, sampleRate * channels * bits / 8, 4);
  PutLe(header + 32, channels * bits / 8, 2);
  PutLe(header + 34, bits, 2);
  header[36] = 'd';
  header[37] = 'a';
  header[38] = 't';
  header[39] = 'a';
  PutLe(header + 40, dataBytes, 4);
  return file_.Write(header, sizeof(header));
}

bool WavFileWriter::Open(const char* path) {
  // A file still open is finished first, while dataBytes_ and rate_ still describe it.
  Close();
  if (!file_.Open(path)) return false;
  dataBytes_ = 0;
  rate_ = 0;
  // A pipe cannot be gone back over: its header keeps the sizes of an endless stream.
  seekable_ = std::fseek(file_.stream(), 0, SEEK_SET) == 0;
  // WriteHeader adds the 36 back, so the RIFF size comes to 0xFFFFFFFF instead of wrapping round.
  return WriteHeader(44100, seekable_ ? 0 : 0xFFFFFFFFu - 36);
}

bool WavFileWriter::Append(const std::int16_t* samples, int frames, int rate) {
  if (!IsOpen()) return false;
  if (frames <= 0) return true;
  if (rate_ == 0) rate_ = rate;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(frames) * 4);
  for (int i = 0; i < frames * 2; ++i)
    PutLe(&bytes[static_cast<std::size_t>(i) * 2], static_cast<std::uint16_t>(samples[i]), 2);
  if (!file_.Write(bytes.data(), bytes.size())) return false;
  dataBytes_ += static_cast<std::uint32_t>(frames) * 4u;
  return true;
}

bool WavFileWriter::Close() {
  if (!IsOpen()) return error().empty();
  if (seekable_) {
    if (std::fseek(file_.stream(), 0, SEEK_SET) != 0 || !WriteHeader(rate_, dataBytes_)) {
      file_.Abandon();
      return false;
    }
  }
  return file_.Commit();
}
