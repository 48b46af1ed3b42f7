#pragma once
// Builds "Cam_Tracks.evd" images for tests: little-endian, speed before pause, optional targets.

#include <cstdint>
#include <cstring>
#include <vector>

struct KeySpec {
  float x, y, z;
  float speed = 1.0f;
  float pause = 0.0f;
  uint8_t hasTarget = 0;  // 1 writes the target; anything else writes none
  float tx = 0.0f, ty = 0.0f, tz = 0.0f;
};

struct TrackSpec {
  std::vector<KeySpec> keys;
  uint32_t highBits = 0;  // written into the upper half of the key-count word
  uint8_t closed = 0, excluded = 0, fixedCamera = 0;
};

class TrackFileBuilder {
 public:
  TrackFileBuilder& Track(const TrackSpec& track) {
    tracks_.push_back(track);
    return *this;
  }
  std::vector<uint8_t> Build() const {
    return BuildWithCount(static_cast<int32_t>(tracks_.size()));
  }
  // The track-count word says `declaredCount` whatever the tracks that follow.
  std::vector<uint8_t> BuildWithCount(int32_t declaredCount) const {
    std::vector<uint8_t> out;
    U32(out, static_cast<uint32_t>(declaredCount));
    for (const TrackSpec& t : tracks_) {
      U32(out, (t.highBits << 16) | static_cast<uint32_t>(t.keys.size() & 0xFFFF));
      out.push_back(t.closed);
      out.push_back(t.excluded);
      out.push_back(t.fixedCamera);
      for (const KeySpec& k : t.keys) {
        F32(out, k.x);
        F32(out, k.y);
        F32(out, k.z);
        out.push_back(k.hasTarget);
        if (k.hasTarget == 1) {
          F32(out, k.tx);
          F32(out, k.ty);
          F32(out, k.tz);
        }
        F32(out, k.speed);
        F32(out, k.pause);
      }
    }
    return out;
  }

 private:
  static void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  static void F32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(out, bits);
  }
  std::vector<TrackSpec> tracks_;
};

// A straight track along +x: `segments` segments of `segmentLength` each, keys evenly spaced.
inline TrackSpec StraightTrack(int segments, float segmentLength = 3.0f, float speed = 1.0f) {
  TrackSpec t;
  for (int k = 0; k <= 3 * segments; ++k) {
    KeySpec key{static_cast<float>(k) * segmentLength / 3.0f, 0.0f, 0.0f};
    key.speed = speed;
    t.keys.push_back(key);
  }
  return t;
}
