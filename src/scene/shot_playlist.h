#pragma once
// The endless shuffled list of camera shots.

#include <cstdint>

class TrackFollower;
class SceneMap;

enum ShotKind : int32_t { TrackShot = 0, CreatureShot = 1 };

constexpr int kMaxShots = 100;

struct ShotEntry {
  int32_t index;  // a track number for a TrackShot, a map entry number for a CreatureShot
  int32_t kind;
};

struct ShotPlaylist {
  int32_t count;
  ShotEntry entries[kMaxShots];
  int32_t position;
};

// Rebuilds the list from every travellable track not excluded from shots and every watched
// creature whose track is travellable (at most 100 entries), shuffles it, and makes sure its first
// entry is not the last one of the list it replaces. Sets the position to 0.
void BuildShotPlaylist(ShotPlaylist* playlist, const TrackFollower& follower, const SceneMap& map);
