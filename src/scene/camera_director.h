#pragma once
// The camera is never steered: it plays the shuffled shots one after another. A TrackShot rides a
// track (or, on a fixed-camera track, watches its moving point from the key targets); a
// CreatureShot watches a creature travel its own track. Every change of shot is first handed to
// the shot-change hook, which captures the old view for the cross-fade.

#include <cstdint>

#include "math/vector_types.h"
#include "scene/shot_playlist.h"

class TrackFollower;
class SceneMap;

struct CameraView {
  Vec3 eye;
  float yaw;    // degrees
  float pitch;  // degrees
};

// Called by NextShot before the playlist moves on; the old view is still current.
typedef void (*ShotChangeHook)(void* context);

class CameraDirector {
 public:
  CameraDirector();

  void Attach(TrackFollower* follower, SceneMap* map, ShotChangeHook hook, void* hookContext);

  // The start of the shot at the playlist's position.
  void StartShot();
  // Capture, move to the next entry (reshuffling past the end), start it.
  void NextShot();
  // Once per frame, after the map update.
  void Step(float dt);

  CameraView view;
  Vec3 watchedPoint;
  float savedDistance;
  int32_t savedSegment;
  ShotPlaylist playlist;

 private:
  bool HasCurrentShot() const;

  TrackFollower* follower_;
  SceneMap* map_;
  ShotChangeHook hook_;
  void* hookContext_;
};
