/*
 * Turns a playlist of shots into a camera pose, frame by frame. Attach and a filled playlist must
 * come before StartShot; after that, Step either advances the follower along a track or aims from
 * a fixed eye at a creature's position in the map, and calls NextShot when the shot is over or
 * can't be played. The follower is borrowed and also serves creature starts, so a track shot keeps
 * its progress in `view`, `savedDistance` and `savedSegment` and loads it back into the follower
 * at each Step.
 */
#include "scene/camera_director.h"

#include "scene/elements/scene_map.h"
#include "scene/track_follower.h"
#include "scene/track_heading.h"

namespace {

Vec3 Minus(const Vec3& a, const Vec3& b) {
  Vec3 d = a;
  d.x -= b.x;
  d.y -= b.y;
  d.z -= b.z;
  return d;
}

// The eye of a fixed spot: the anchor's target, or the anchor itself when the data gives none.
const Vec3& AnchorEye(const TrackKey& anchor) {
  return anchor.hasTarget ? anchor.target : anchor.position;
}

bool IsFixedCameraTrack(const TrackFollower& f, int track) {
  return track >= 0 && track < f.trackCount && f.tracks[track].fixedCamera;
}

}  // namespace

CameraDirector::CameraDirector()
    : view(),
      watchedPoint(),
      savedDistance(0.0f),
      savedSegment(0),
      playlist(),
      follower_(nullptr),
      map_(nullptr),
      hook_(nullptr),
      hookContext_(nullptr) {
  view.eye.x = view.eye.y = view.eye.z = 0.0f;
  view.yaw = view.pitch = 0.0f;
  watchedPoint.x = watchedPoint.y = watchedPoint.z = 0.0f;
  playlist.count = 0;
  playlist.position = 0;
}

void CameraDirector::Attach(TrackFollower* follower, SceneMap* map, ShotChangeHook hook,
                            void* hookContext) {
  follower_ = follower;
  map_ = map;
  hook_ = hook;
  hookContext_ = hookContext;
}

bool CameraDirector::HasCurrentShot() const {
  // Bounding the count by kMaxShots as well keeps an accepted position inside the `entries` array.
  return follower_ && map_ && playlist.count > 0 && playlist.count <= kMaxShots &&
         playlist.position >= 0 && playlist.position < playlist.count;
}

void CameraDirector::StartShot() {
  if (!HasCurrentShot()) return;
  const ShotEntry& shot = playlist.entries[playlist.position];
  TrackFollower& f = *follower_;
  if (shot.kind == CreatureShot) {
    if (shot.index < 0 || shot.index >= map_->entryCount) return;
    MapEntry& creature = map_->entries[shot.index];
    creature.currentSegment = creature.startSegment;
    // Targets are off for this one selection only, and on again for whatever uses the follower
    // next.
    f.useTargets = false;
    f.SelectTrack(creature.track, creature.currentSegment);
    f.useTargets = true;
    creature.currentSegment = f.segment;  // SelectTrack keeps a start segment inside the track
    creature.yaw = f.yaw;
    creature.pitch = f.pitch;
    creature.distance = 0.0f;
    creature.moving = true;
  } else {
    f.SelectTrack(shot.index, 0);
    view.yaw = f.yaw;
    view.pitch = f.pitch;
    savedDistance = 0.0f;
    savedSegment = 0;
  }
}

void CameraDirector::NextShot() {
  if (hook_) hook_(hookContext_);
  playlist.position += 1;
  if (playlist.position >= playlist.count) BuildShotPlaylist(&playlist, *follower_, *map_);
  StartShot();
}

void CameraDirector::Step(float dt) {
  if (!HasCurrentShot()) return;  // no shot to play: the camera stands still
  const ShotEntry shot = playlist.entries[playlist.position];
  TrackFollower& f = *follower_;

  if (shot.kind == CreatureShot) {
    if (shot.index < 0 || shot.index >= map_->entryCount) {
      NextShot();
      return;
    }
    const MapEntry& creature = map_->entries[shot.index];
    if (!creature.moving || !f.IsTrackTravellable(creature.track)) {
      NextShot();
      return;
    }
    const CameraTrack& track = f.tracks[creature.track];
    int segment = creature.currentSegment;
    // An out-of-range segment falls back to the first; segment 2 takes its eye from key 6.
    if (segment < 0 || segment >= track.segmentCount) segment = 0;
    Vec3 eye = AnchorEye(track.keys[3 * segment]);
    HeadingOf(Minus(creature.trackPosition, eye), &view.yaw, &view.pitch);
    view.eye = eye;
    return;
  }

  f.currentTrack = shot.index;
  f.yaw = view.yaw;
  f.pitch = view.pitch;
  f.distance = savedDistance;
  f.segment = savedSegment;
  // Cleared before the advance, so that a set flag below means the track was lapped in this very
  // step.
  f.lapped = false;
  f.AdvanceFollower(dt);
  if (IsFixedCameraTrack(f, shot.index)) {
    const CameraTrack& track = f.tracks[shot.index];
    Vec3 eye = AnchorEye(track.keys[3 * f.segment]);
    watchedPoint = f.position;
    Vec3 d = Minus(watchedPoint, eye);
    // The yaw is worked out on a copy: the view's own yaw changes only when HeadingOf reports a
    // heading.
    float yaw = view.yaw;
    if (HeadingOf(d, &yaw, &view.pitch)) view.yaw = d.x == 0.0f ? 0.0f : yaw;
    view.eye = eye;
  }
  if (f.lapped) NextShot();
  savedDistance = f.distance;
  savedSegment = f.segment;
  // Asks about the follower's current track, not `shot`, because NextShot may just have selected
  // another one.
  if (!IsFixedCameraTrack(f, f.currentTrack)) {
    view.yaw = f.yaw;
    view.pitch = f.pitch;
    view.eye = f.position;
  }
}
