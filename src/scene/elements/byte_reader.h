#pragma once
// A bounds-checked little-endian reader over a file image. Every read reports whether the bytes
// were there; a failed read leaves the output untouched and marks the reader as failed, so a
// loader can parse a whole record and check once.

#include <cstdint>
#include <cstring>

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::uint32_t length)
      : data_(data), length_(data ? length : 0) {}

  bool ok() const { return ok_; }
  std::uint32_t position() const { return position_; }
  std::uint32_t remaining() const { return length_ - position_; }

  bool Bytes(void* out, std::uint32_t n) {
    if (!ok_ || n > remaining()) return Fail();
    std::memcpy(out, data_ + position_, n);
    position_ += n;
    return true;
  }
  bool Skip(std::uint32_t n) {
    if (!ok_ || n > remaining()) return Fail();
    position_ += n;
    return true;
  }
  bool U16(std::uint16_t& v) { return Bytes(&v, 2); }
  bool I32(std::int32_t& v) { return Bytes(&v, 4); }
  bool U32(std::uint32_t& v) { return Bytes(&v, 4); }
  bool F32(float& v) { return Bytes(&v, 4); }

  // Reads a NUL-terminated string into out[capacity] (always terminated). A string longer than
  // the field is cut to fit; a string without its terminator before the end fails.
  bool String(char* out, std::uint32_t capacity) {
    if (!ok_) return false;
    const void* end = std::memchr(data_ + position_, 0, remaining());
    if (!end) return Fail();
    std::uint32_t n =
        static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - (data_ + position_));
    std::uint32_t kept = n < capacity ? n : capacity - 1;
    std::memcpy(out, data_ + position_, kept);
    out[kept] = '\0';
    position_ += n + 1;
    return true;
  }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }
  const std::uint8_t* data_;
  std::uint32_t length_;
  std::uint32_t position_ = 0;
  bool ok_ = true;
};
