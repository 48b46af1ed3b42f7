#pragma once
// A recorded motion path: a chain of cubic Bezier segments over key points. Segment s uses keys
// 3s..3s+3; only the anchor keys (3s) carry the speed, pause and target that are ever read.

#include <cstdint>

#include "math/vector_types.h"

constexpr int kMaxCameraTracks = 50;
constexpr int kMaxTrackKeys = 150;

struct TrackKey {
  Vec3 position;
  float pause;     // time units to wait on arriving at a segment that starts here
  bool hasTarget;  // look at `target` while on the segment that starts here
  Vec3 target;
  float speed;  // distance per time unit
};

struct CameraTrack {
  bool closed;  // kept with the track; motion does not depend on it
  uint16_t keyCount;
  TrackKey keys[kMaxTrackKeys];
  float segmentLength[kMaxTrackKeys];
  int32_t segmentCount;
  bool excludedFromShots;
  bool fixedCamera;
  // Set by MeasureTrack: at least one segment, every segment of finite positive length and
  // every anchor's speed finite. Nothing moves along a track without it.
  bool travellable;
};

// The point of segment `segment` at parameter t (t = 1 is the segment's first key, t = 0 its last).
Vec3 TrackSegmentPoint(const CameraTrack& track, int segment, float t);
