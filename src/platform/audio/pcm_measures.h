#pragma once
// Measures of a sound's PCM bytes taken as it loads: a hash that tells recordings with the same
// bytes apart from others, and its mean square. Both run over every byte of every sound before
// the first frame, so each is written to keep several words in flight at once.

#include <cstddef>
#include <cstdint>

// A 64-bit hash of the bytes and their count: equal bytes give equal hashes; any other bytes a
// different one but for chance.
std::uint64_t HashPcm(const void* pcm, std::size_t bytes);

// The mean square of 8-bit (unsigned) or 16-bit (signed little-endian) PCM, full scale 1; 0 for
// no sample. The same double, to the bit, as adding each sample's square in order: the squares
// are summed as integers wherever that sum is exact, which is where the in-order sum is exact too.
double MeanSquareOfPcm(const std::uint8_t* pcm, std::size_t bytes, int bitsPerSample);
