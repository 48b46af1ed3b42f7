/*
 * Lets libvorbisfile decode from a memory block as if it were a file: the callbacks read, seek and
 * tell over one shared cursor, with the decoder object itself as their data source. Open has to
 * succeed first; until then Read and Rewind report failure. The destructor clears the Vorbis state
 * only while a stream is open.
 */
#include "platform/audio/openal/ogg_memory_decoder.h"

#include <cstdio>
#include <cstring>

OggMemoryDecoder::~OggMemoryDecoder() {
  if (open_) ov_clear(&file_);
}

size_t OggMemoryDecoder::ReadCallback(void* ptr, size_t size, size_t count, void* self) {
  auto* d = static_cast<OggMemoryDecoder*>(self);
  if (size == 0) return 0;
  std::size_t want = size * count;
  std::size_t left = d->length_ - d->cursor_;
  if (want > left) want = left;
  std::memcpy(ptr, d->data_ + d->cursor_, want);
  d->cursor_ += want;
  return want / size;
}

int OggMemoryDecoder::SeekCallback(void* self, ogg_int64_t offset, int whence) {
  auto* d = static_cast<OggMemoryDecoder*>(self);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR)
    base = static_cast<ogg_int64_t>(d->cursor_);
  else if (whence == SEEK_END)
    base = static_cast<ogg_int64_t>(d->length_);
  else if (whence != SEEK_SET)
    return -1;
  ogg_int64_t target = base + offset;
  // A target equal to the length is valid: vorbisfile seeks to the end to learn the size.
  if (target < 0 || target > static_cast<ogg_int64_t>(d->length_)) return -1;
  d->cursor_ = static_cast<std::size_t>(target);
  return 0;
}

long OggMemoryDecoder::TellCallback(void* self) {
  return static_cast<long>(static_cast<OggMemoryDecoder*>(self)->cursor_);
}

bool OggMemoryDecoder::Open(const void* data, std::size_t length) {
  if (open_ || data == nullptr || length == 0) return false;
  data_ = static_cast<const unsigned char*>(data);
  length_ = length;
  cursor_ = 0;
  ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
  if (ov_open_callbacks(this, &file_, nullptr, 0, callbacks) != 0) return false;
  open_ = true;
  vorbis_info* info = ov_info(&file_, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
    ov_clear(&file_);
    open_ = false;
    return false;
  }
  channels_ = info->channels;
  rate_ = static_cast<int>(info->rate);
  return true;
}

long OggMemoryDecoder::Read(std::int16_t* out, long maxFrames) {
  if (!open_) return -1;
  long frames = 0;
  char* bytes = reinterpret_cast<char*>(out);
  const long frameBytes = 2L * channels_;
  long wanted = maxFrames * frameBytes;
  long got = 0;
  int holes = 0;
  while (got < wanted) {
    int section = 0;
    // One call may yield less than asked, hence the loop; the arguments request little-endian,
    // 16-bit, signed samples.
    long n = ov_read(&file_, bytes + got, static_cast<int>(wanted - got), 0, 2, 1, &section);
    if (n == 0) break;
    // Each Read skips up to seven holes; the eighth fails this test and, being negative, ends the
    // call below.
    if (n == OV_HOLE && ++holes < 8) continue;  // a gap in the data: skip it
    // Frames already decoded are handed over; -1 means this call produced nothing.
    if (n < 0) return got > 0 ? got / frameBytes : -1;
    got += n;
  }
  frames = got / frameBytes;
  return frames;
}

bool OggMemoryDecoder::Rewind() {
  if (!open_) return false;
  return ov_pcm_seek(&file_, 0) == 0;
}
