// Feeds any bytes to TrackFollower::LoadTracks as "Cam_Tracks.evd", then walks every track it
// kept the way the camera and the creatures do.

#include <cstdint>
#include <cstdlib>

#include "fuzz_scene.h"
#include "scene/track_follower.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  std::uint8_t* copy = FuzzOwnedCopy(data, size);
  static TrackFollower* follower = new TrackFollower();
  *follower = TrackFollower();
  follower->LoadTracks("Data/Cam_Tracks.evd", copy, static_cast<std::uint32_t>(size));
  std::free(copy);
  if (follower->trackCount < 0 || follower->trackCount > kMaxCameraTracks) std::abort();
  for (int t = 0; t < follower->trackCount; ++t) {
    if (!follower->IsTrackTravellable(t)) continue;
    follower->currentTrack = t;
    follower->MeasureTrack();
    follower->SelectTrack(t, 0);
    for (int step = 0; step < 40; ++step) follower->AdvanceFollower(step % 2 ? 33.0f : 5000.0f);
  }
  return 0;
}
