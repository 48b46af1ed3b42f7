#pragma once
// The three looping effects of the valley, mono: birdsong, the waterfall's roar and the river's
// babble. Each is built as a periodic signal (events wrap round the loop, filters run round it
// until their state repeats), so it loops without a step.

#include <cstdint>
#include <vector>

namespace soundgen {

std::vector<double> RenderBirdsong(int sampleRate, double seconds, std::uint64_t seed);
std::vector<double> RenderWaterfall(int sampleRate, double seconds, std::uint64_t seed);
std::vector<double> RenderRiver(int sampleRate, double seconds, std::uint64_t seed);

}  // namespace soundgen
