#pragma once
// Decodes an Ogg Vorbis file held in memory into 16-bit interleaved PCM, on demand. The memory
// belongs to the caller and must outlive the decoder.

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>

class OggMemoryDecoder {
 public:
  OggMemoryDecoder() = default;
  ~OggMemoryDecoder();
  OggMemoryDecoder(const OggMemoryDecoder&) = delete;
  OggMemoryDecoder& operator=(const OggMemoryDecoder&) = delete;

  // False when the bytes are not a readable Vorbis stream of one or two channels.
  bool Open(const void* data, std::size_t length);
  int Channels() const { return channels_; }
  int Rate() const { return rate_; }
  // Decodes up to maxFrames frames; returns the frames written, 0 at the end of the stream,
  // -1 on a decoding failure.
  long Read(std::int16_t* out, long maxFrames);
  // Back to the first sample.
  bool Rewind();

 private:
  static size_t ReadCallback(void* ptr, size_t size, size_t count, void* self);
  static int SeekCallback(void* self, ogg_int64_t offset, int whence);
  static long TellCallback(void* self);

  const unsigned char* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t cursor_ = 0;
  OggVorbis_File file_{};
  bool open_ = false;
  int channels_ = 0;
  int rate_ = 0;
};
