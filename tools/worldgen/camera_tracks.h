#pragma once
// The camera's flights and watches and the creatures' paths. Track indices are fixed: the
// creature paths come last (see kFishTrack, kButterflyTracks) so the map can name them.

#include <vector>

#include "terrain_grid.h"
#include "world_contents.h"

constexpr int kCameraTrackCount = 7;  // tracks 0..6 play as shots
constexpr int kFishTrack = 7;
// The fish, nose to tail fin, and how deep its path runs. The path carries the centre of the
// fish's box; the river's surface (y = 0 at rest) rises and falls by about half a metre, so the
// fish swims as deep as the bed under its path (kept below kFishBedDepth, near enough to the
// bank for the watching camera) lets it: only the deeper troughs reach its dorsal fin.
constexpr double kFishLength = 2.0;
constexpr double kFishPathDepth = 0.4, kFishBedDepth = 0.6;
constexpr int kButterflyTracks[2] = {8, 9};
// The camera keeps at least this much air below it, and creatures' watch spots likewise.
constexpr double kCameraClearance = 1.5;
// Every camera position keeps this far from any model's bounds (meshes and billboard quads).
constexpr double kModelClearance = 1.0;
// A camera standing on the ground to watch holds its eye this high above it.
constexpr double kEyeHeightMin = 1.2, kEyeHeightMax = 3.0;
// A creature's lap and the time the watching camera stays on one spot, in seconds.
constexpr double kCreatureLapMaxSeconds = 30.0;
constexpr double kSpotMinSeconds = 8.0;

std::vector<TrackPlan> BuildCameraTracks(const ValleyLayout& layout, const TerrainGrid& grid);
// The highest of the ground and any water surface at (x, z).
double FloorHeight(const ValleyLayout& layout, const TerrainGrid& grid, double x, double z);
// Evenly spaced points of a track's curve, for clearance checks and the map.
std::vector<P3> SampleTrack(const TrackPlan& track, int stepsPerSegment);

// Distance from p to the nearest bounds of a placed model or billboard quad (0 inside one).
double ModelClearance(const WorldContents& contents, P3 p);
// Moves every camera position that came nearer than kModelClearance to a placed model or
// billboard: a watching camera's spot steps aside at the same height above the ground, a riding
// track's curve is pushed away from the obstacle. Terrain clearance is kept.
void KeepTracksClear(std::vector<TrackPlan>& tracks, const ValleyLayout& layout,
                     const TerrainGrid& grid, const WorldContents& contents);
// Seconds the cursor takes over segment s at the keys' speeds (speeds are per 100 ms).
double SegmentSeconds(const TrackPlan& track, int s);
