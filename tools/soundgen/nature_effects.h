#pragma once
// The three looping effects of the valley, mono: birdsong, the waterfall's roar and the river's
// babble. Each is built as a periodic signal (events wrap round the loop, filters and slow level
// changes run round it until their state repeats), so it loops without a step in its samples or
// its level: the loop point is just one more instant of the sound.

#include <cstdint>
#include <vector>

namespace soundgen {

// Calls of several birds, each call drawn afresh (kind, notes, pitch, pace, level), one to six
// seconds apart: nothing repeats before the loop does.
std::vector<double> RenderBirdsong(int sampleRate, double seconds, std::uint64_t seed);
std::vector<double> RenderWaterfall(int sampleRate, double seconds, std::uint64_t seed);
std::vector<double> RenderRiver(int sampleRate, double seconds, std::uint64_t seed);

}  // namespace soundgen
