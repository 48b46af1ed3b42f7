// Reading "Cam_Tracks.evd" and measuring the segments of its tracks.

#include <cmath>
#include <cstring>

#include "math/bezier.h"
#include "scene/track_follower.h"

namespace {

// Little-endian reads that refuse to go past the end of the image.
class TrackFileReader {
 public:
  TrackFileReader(const uint8_t* data, uint32_t length) : data_(data), length_(data ? length : 0) {}

  bool ReadBytes(void* out, uint32_t count) {
    if (count > length_ - offset_) return false;
    std::memcpy(out, data_ + offset_, count);
    offset_ += count;
    return true;
  }
  bool ReadU8(uint8_t* out) { return ReadBytes(out, 1); }
  bool ReadU32(uint32_t* out) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  bool ReadFloat(float* out) {
    uint32_t bits;
    if (!ReadU32(&bits)) return false;
    std::memcpy(out, &bits, 4);
    return true;
  }
  bool ReadVec3(Vec3* out) {
    float x, y, z;
    if (!ReadFloat(&x) || !ReadFloat(&y) || !ReadFloat(&z)) return false;
    out->x = x;
    out->y = y;
    out->z = z;
    return true;
  }

 private:
  const uint8_t* data_;
  uint32_t length_;
  uint32_t offset_ = 0;
};

// One key as the file stores it: position, hasTarget, [target], speed, pause.
bool ReadKey(TrackFileReader& reader, TrackKey* key) {
  uint8_t hasTarget;
  if (!reader.ReadVec3(&key->position) || !reader.ReadU8(&hasTarget)) return false;
  key->hasTarget = hasTarget == 1;
  // A key without a target keeps whatever its target field held.
  if (key->hasTarget && !reader.ReadVec3(&key->target)) return false;
  if (!reader.ReadFloat(&key->speed) || !reader.ReadFloat(&key->pause)) return false;
  // A negative or non-finite pause would hold the cursor still for ever.
  if (!(key->pause > 0.0f) || !std::isfinite(key->pause)) key->pause = 0.0f;
  return true;
}

bool ReadTrack(TrackFileReader& reader, CameraTrack* track) {
  uint32_t keyCountWord;
  uint8_t closed, excluded, fixedCamera;
  if (!reader.ReadU32(&keyCountWord) || !reader.ReadU8(&closed) || !reader.ReadU8(&excluded) ||
      !reader.ReadU8(&fixedCamera))
    return false;
  uint32_t keysInFile = keyCountWord & 0xFFFFu;  // the high 16 bits carry nothing
  track->closed = closed == 1;
  track->excludedFromShots = excluded == 1;
  track->fixedCamera = fixedCamera == 1;
  track->keyCount = static_cast<uint16_t>(keysInFile > kMaxTrackKeys ? kMaxTrackKeys : keysInFile);
  for (uint32_t k = 0; k < keysInFile; ++k) {
    TrackKey spare{};
    TrackKey* key = k < kMaxTrackKeys ? &track->keys[k] : &spare;
    if (!ReadKey(reader, key)) return false;
  }
  return true;
}

float Distance(const Vec3& a, const Vec3& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

Vec3 TrackSegmentPoint(const CameraTrack& track, int segment, float t) {
  Vec3 controls[4] = {track.keys[3 * segment].position, track.keys[3 * segment + 1].position,
                      track.keys[3 * segment + 2].position, track.keys[3 * segment + 3].position};
  Vec3 point;
  CubicBezierPoint(point, t, controls);
  return point;
}

int TrackFollower::LoadTracks(const char* name, const uint8_t* buffer, uint32_t length) {
  TrackFileReader reader(buffer, length);
  uint32_t countWord = 0;
  trackCount = 0;
  if (reader.ReadU32(&countWord)) {
    int32_t declared = static_cast<int32_t>(countWord);
    int32_t wanted = declared < 0 ? 0 : (declared > kMaxCameraTracks ? kMaxCameraTracks : declared);
    for (int32_t t = 0; t < wanted; ++t) {
      CameraTrack parsed{};
      // Keys without a target keep whatever the slot's target held.
      for (int k = 0; k < kMaxTrackKeys; ++k) parsed.keys[k].target = tracks[t].keys[k].target;
      if (!ReadTrack(reader, &parsed)) break;  // the file ended inside this track
      tracks[t] = parsed;
      trackCount = t + 1;
      currentTrack = t;
      MeasureTrack();
    }
  }
  currentTrack = 0;
  return 0;
}

void TrackFollower::MeasureTrack() {
  if (currentTrack < 0 || currentTrack >= kMaxCameraTracks) return;
  CameraTrack& track = tracks[currentTrack];
  if (track.keyCount < 2) {
    track.travellable = false;
    return;
  }
  track.segmentCount = (track.keyCount - 1) / 3;
  bool travellable = track.segmentCount > 0;
  for (int s = 0; s < track.segmentCount; ++s) {
    Vec3 prev = TrackSegmentPoint(track, s, 1.0f);
    track.segmentLength[s] = 0.0f;
    for (int j = 1; j <= 150; ++j) {
      Vec3 p = TrackSegmentPoint(track, s, 1.0f - static_cast<float>(j) / 150.0f);
      track.segmentLength[s] += Distance(p, prev);
      prev = p;
    }
    const TrackKey& anchor = track.keys[3 * s];
    const TrackKey& next = track.keys[3 * s + 3];
    if (!(track.segmentLength[s] > 0.0f) || !std::isfinite(track.segmentLength[s]) ||
        !std::isfinite(anchor.speed) || !std::isfinite(next.speed))
      travellable = false;
  }
  track.travellable = travellable;
}

bool TrackFollower::IsTrackTravellable(int track) const {
  return track >= 0 && track < trackCount && tracks[track].travellable;
}
