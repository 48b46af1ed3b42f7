// The shared track cursor: placing it on a segment and moving it at the keys' speeds.

#include "scene/track_follower.h"

#include <cmath>

#include "scene/track_heading.h"

namespace {

constexpr int kChordSteps = 150;

float Distance(const Vec3& a, const Vec3& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
  Vec3 d = a;
  d.x -= b.x;
  d.y -= b.y;
  d.z -= b.z;
  return d;
}

float TotalLength(const CameraTrack& track) {
  float total = 0.0f;
  for (int s = 0; s < track.segmentCount; ++s) total += track.segmentLength[s];
  return total;
}

}  // namespace

TrackFollower::TrackFollower()
    : trackCount(0),
      currentTrack(0),
      useTargets(true),
      speed(0.75f),
      distance(0.0f),
      turnRate(0.125f),
      segment(0),
      yaw(0.0f),
      pitch(0.0f),
      position(),
      pause(0.0f),
      lapped(false) {
  for (CameraTrack& track : tracks) track = CameraTrack{};
  position.x = position.y = position.z = 0.0f;
}

void TrackFollower::SelectTrack(int track, int startSegment) {
  // A track or segment the table does not hold would index past it: stay where we are.
  if (track < 0 || track >= trackCount || tracks[track].segmentCount < 1) return;
  const CameraTrack& t = tracks[track];
  if (startSegment < 0 || startSegment >= t.segmentCount) startSegment = 0;
  currentTrack = track;
  lapped = false;
  distance = 0.0f;
  segment = startSegment;
  const TrackKey& anchor = t.keys[3 * segment];
  pause = anchor.pause;
  Vec3 look;
  if (anchor.hasTarget && useTargets) {
    position = anchor.position;
    look = anchor.target;
  } else {
    position = TrackSegmentPoint(t, segment, 1.0f);
    look = TrackSegmentPoint(t, segment, 0.965f);
  }
  HeadingOf(Minus(look, position), &yaw, &pitch);
}

void TrackFollower::AdvanceFollower(float dt) {
  lapped = false;
  if (!IsTrackTravellable(currentTrack)) return;  // nothing to move along
  const CameraTrack& track = tracks[currentTrack];
  if (segment < 0 || segment >= track.segmentCount) {
    segment = 0;
    distance = 0.0f;
  }
  if (!(distance >= 0.0f) || !std::isfinite(distance)) distance = 0.0f;
  if (dt == 0.0f) dt = 0.0001f;

  if (pause > 0.0f) {
    pause -= dt;
    if (pause < 0.0f) {
      dt = -pause;  // the time left over moves the cursor in this same step
      pause = 0.0f;
    }
  }
  if (pause == 0.0f) {
    float startSpeed = track.keys[3 * segment].speed;
    float endSpeed = track.keys[3 * segment + 3].speed;
    speed = startSpeed + (endSpeed - startSpeed) * distance / track.segmentLength[segment];
    if (!(speed >= 0.01f)) speed = 0.01f;
    distance += dt * speed;
    if (!std::isfinite(distance)) distance = 0.0f;  // an endless step restarts the segment
    // Whole laps change nothing but the lapped flag; dropping them keeps the walk below short.
    float total = TotalLength(track);
    if (distance > 2.0f * total) {
      distance = std::fmod(distance, total);
      lapped = true;
    }
    while (distance > track.segmentLength[segment]) {
      distance -= track.segmentLength[segment];
      segment += 1;
      if (segment >= track.segmentCount) {
        segment = 0;
        lapped = true;
      }
      pause = track.keys[3 * segment].pause;
    }
  }

  // Constant speed along the curve: find the chord of 150 equal parameter steps that crosses
  // the travelled distance and place the point on it in proportion.
  Vec3 prev = TrackSegmentPoint(track, segment, 1.0f);
  float acc = 0.0f;
  int j = -1;
  float chord = 0.0f;
  while (acc < distance && j < kChordSteps) {
    j += 1;
    Vec3 p = TrackSegmentPoint(track, segment, 1.0f - static_cast<float>(j) / kChordSteps);
    chord = Distance(p, prev);
    acc += chord;
    prev = p;
  }
  float steps = 0.0f;  // parameter steps from the segment start
  if (j < 0 || chord == 0.0f) {
    position = TrackSegmentPoint(track, segment, 1.0f);
  } else if (acc < distance) {
    position = TrackSegmentPoint(track, segment, 0.0f);  // a distance past the segment's end
    steps = kChordSteps;
  } else {
    steps = static_cast<float>(j - 1) + (distance - (acc - chord)) / chord;
    position = TrackSegmentPoint(track, segment, 1.0f - steps / kChordSteps);
  }

  if (acc == distance || chord == 0.0f) return;
  const TrackKey& anchor = track.keys[3 * segment];
  Vec3 d;
  if (anchor.hasTarget && useTargets)
    d = Minus(anchor.target, position);
  else
    d = Minus(TrackSegmentPoint(track, segment, 1.0f - (steps + 0.035f) / kChordSteps), position);
  float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length > 0.0f) || !std::isfinite(length)) return;  // no direction to turn to
  d.x /= length;
  d.y /= length;
  d.z /= length;

  float k = dt * turnRate;
  float sine = d.y > 1.0f ? 1.0f : (d.y < -1.0f ? -1.0f : d.y);
  float targetPitch = static_cast<float>(std::asin(static_cast<double>(sine))) / 0.017453292f;
  float pitchDiff = targetPitch - pitch;
  if (std::fabs(k * pitchDiff) >= std::fabs(pitchDiff))
    pitch = targetPitch;
  else
    pitch += k * pitchDiff;

  float targetYaw;
  if (HeadingYaw(d, &targetYaw)) {
    float current = yaw;
    if (current > 360.0f) current -= 360.0f;
    if (current < 0.0f) current += 360.0f;
    float diff = targetYaw - current;
    if (!std::isfinite(diff)) diff = 0.0f;
    diff = std::remainder(diff, 360.0f);  // into [-180, 180]
    float magnitude = std::fabs(diff);
    if (magnitude * k > magnitude)
      yaw += diff;
    else
      yaw += (diff > 0.0f ? 1.0f : (diff < 0.0f ? -1.0f : 0.0f)) * magnitude * k;
  }
  if (yaw >= 360.0f) yaw -= 360.0f;
  if (yaw < 0.0f) yaw += 360.0f;
}
