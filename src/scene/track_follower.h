#pragma once
// All camera tracks and the one cursor that walks them. The cursor is shared: the camera and
// every creature load their own TrackCursor into it, advance, and store it back. The pause, the
// speed, useTargets and turnRate stay in the follower from one user to the next.

#include <cstdint>

#include "math/vector_types.h"
#include "scene/camera_track.h"

struct TrackCursor {
  int32_t track;
  int32_t segment;
  float distance;
  float yaw;
  float pitch;
  Vec3 position;
};

class TrackFollower {
 public:
  TrackFollower();

  // Parses a whole "Cam_Tracks.evd" image of `length` bytes and measures every track. Reads
  // nothing past the buffer: a file that ends early keeps the tracks read completely before
  // the end; more than 50 tracks keeps the first 50; keys beyond 150 in a track are skipped.
  // Leaves currentTrack at 0. Returns 0.
  int LoadTracks(const char* name, const uint8_t* buffer, uint32_t length);
  // Measures every segment of currentTrack (a polyline of 150 equal parameter steps).
  void MeasureTrack();
  // Puts the cursor at the start of a segment of a track and aims it at once.
  void SelectTrack(int track, int segment);
  // Moves the cursor along currentTrack by dt time units and turns it toward its path.
  void AdvanceFollower(float dt);

  bool IsTrackTravellable(int track) const;

  int32_t trackCount;
  int32_t currentTrack;
  CameraTrack tracks[kMaxCameraTracks];

  bool useTargets;
  float speed;
  float distance;
  float turnRate;
  int32_t segment;
  float yaw;
  float pitch;
  Vec3 position;
  float pause;
  bool lapped;
};
