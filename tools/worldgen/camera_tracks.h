#pragma once
// The camera's flights and watches and the creatures' paths. Track indices are fixed: the
// creature paths come last (see kFishTrack, kButterflyTracks) so the map can name them.

#include <vector>

#include "terrain_grid.h"
#include "world_contents.h"

constexpr int kCameraTrackCount = 7;  // tracks 0..6 play as shots
constexpr int kFishTrack = 7;
constexpr int kButterflyTracks[2] = {8, 9};
// The camera keeps at least this much air below it, and creatures' watch spots likewise.
constexpr double kCameraClearance = 1.5;

std::vector<TrackPlan> BuildCameraTracks(const ValleyLayout& layout, const TerrainGrid& grid);
// The highest of the ground and any water surface at (x, z).
double FloorHeight(const ValleyLayout& layout, const TerrainGrid& grid, double x, double z);
// Evenly spaced points of a track's curve, for clearance checks and the map.
std::vector<P3> SampleTrack(const TrackPlan& track, int stepsPerSegment);
