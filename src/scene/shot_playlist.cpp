#include "scene/shot_playlist.h"

#include "scene/elements/scene_map.h"
#include "scene/scene_random.h"
#include "scene/track_follower.h"

namespace {

int RandomSlot(int count) {
  int slot = static_cast<int>(SceneRandomFraction() * static_cast<float>(count));
  return slot >= count ? count - 1 : slot;
}

void Append(ShotPlaylist* playlist, int32_t index, int32_t kind) {
  if (playlist->count >= kMaxShots) return;
  playlist->entries[playlist->count].index = index;
  playlist->entries[playlist->count].kind = kind;
  playlist->count += 1;
}

}  // namespace

void BuildShotPlaylist(ShotPlaylist* playlist, const TrackFollower& follower, const SceneMap& map) {
  bool hadEntries = playlist->count > 0 && playlist->count <= kMaxShots;
  ShotEntry last{};
  if (hadEntries) last = playlist->entries[playlist->count - 1];

  playlist->count = 0;
  for (int t = 0; t < follower.trackCount; ++t) {
    // A track the cursor cannot travel would never end its shot.
    if (!follower.tracks[t].excludedFromShots && follower.IsTrackTravellable(t))
      Append(playlist, t, TrackShot);
  }
  for (int i = 0; i < map.entryCount && i < kMaxMapEntries; ++i) {
    const MapEntry& entry = map.entries[i];
    if (entry.watchFlag != 0 && follower.IsTrackTravellable(entry.track))
      Append(playlist, i, CreatureShot);
  }

  int swaps = static_cast<int>(25.0f + 100.0f * SceneRandomFraction());
  for (int n = 0; n < swaps; ++n) {
    int a = RandomSlot(playlist->count);
    int b = RandomSlot(playlist->count);
    if (playlist->count == 0) continue;
    ShotEntry held = playlist->entries[a];
    playlist->entries[a] = playlist->entries[b];
    playlist->entries[b] = held;
  }

  if (hadEntries && playlist->count > 0 && playlist->entries[0].kind == last.kind &&
      playlist->entries[0].index == last.index) {
    ShotEntry held = playlist->entries[0];
    playlist->entries[0] = playlist->entries[playlist->count - 1];
    playlist->entries[playlist->count - 1] = held;
  }
  playlist->position = 0;
}
