#include "platform/os/headless/wav_file_writer.h"

namespace {

void PutLe(unsigned char* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

void WriteHeader(std::FILE* file, int rate, std::uint32_t dataBytes) {
  unsigned char header[44];
  const int channels = 2, bits = 16;
  std::uint32_t sampleRate = rate > 0 ? static_cast<std::uint32_t>(rate) : 44100u;
  header[0] = 'R'; header[1] = 'I'; header[2] = 'F'; header[3] = 'F';
  PutLe(header + 4, 36 + dataBytes, 4);
  header[8] = 'W'; header[9] = 'A'; header[10] = 'V'; header[11] = 'E';
  header[12] = 'f'; header[13] = 'm'; header[14] = 't'; header[15] = ' ';
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);  // PCM
  PutLe(header + 22, channels, 2);
  PutLe(header + 24, sampleRate, 4);
  PutLe(header + 28, sampleRate * channels * bits / 8, 4);
  PutLe(header + 32, channels * bits / 8, 2);
  PutLe(header + 34, bits, 2);
  header[36] = 'd'; header[37] = 'a'; header[38] = 't'; header[39] = 'a';
  PutLe(header + 40, dataBytes, 4);
  std::fseek(file, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof(header), file);
}

}  // namespace

bool WavFileWriter::Open(const char* path) {
  Close();
  file_ = std::fopen(path, "wb");
  if (!file_) return false;
  dataBytes_ = 0;
  rate_ = 0;
  WriteHeader(file_, 44100, 0);
  return true;
}

void WavFileWriter::Append(const std::int16_t* samples, int frames, int rate) {
  if (!file_ || frames <= 0) return;
  if (rate_ == 0) rate_ = rate;
  for (int i = 0; i < frames * 2; ++i) {
    unsigned char bytes[2];
    PutLe(bytes, static_cast<std::uint16_t>(samples[i]), 2);
    std::fwrite(bytes, 1, 2, file_);
  }
  dataBytes_ += static_cast<std::uint32_t>(frames) * 4u;
}

void WavFileWriter::Close() {
  if (!file_) return;
  WriteHeader(file_, rate_, dataBytes_);
  std::fclose(file_);
  file_ = nullptr;
}
