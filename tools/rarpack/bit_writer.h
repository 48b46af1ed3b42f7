#pragma once
// Writes bits most significant first, the order the pack decoder peeks them in.

#include <cstdint>
#include <vector>

class BitWriter {
 public:
  void Write(std::uint32_t value, std::uint32_t width) {
    if (width == 0) return;
    accumulator_ = (accumulator_ << width) | (value & ((1ull << width) - 1));
    pending_ += width;
    bits_ += width;
    while (pending_ >= 8) {
      pending_ -= 8;
      bytes_.push_back(static_cast<std::uint8_t>(accumulator_ >> pending_));
    }
  }
  // Pads the last byte with zero bits and hands over the bytes written so far.
  std::vector<std::uint8_t> Finish() {
    if (pending_ > 0) Write(0, 8 - pending_);
    std::vector<std::uint8_t> out;
    out.swap(bytes_);
    accumulator_ = 0;
    pending_ = 0;
    bits_ = 0;
    return out;
  }
  std::uint64_t BitCount() const { return bits_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t accumulator_ = 0;
  std::uint32_t pending_ = 0;
  std::uint64_t bits_ = 0;
};
