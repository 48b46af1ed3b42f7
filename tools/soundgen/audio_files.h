#pragma once
// Writers for the generated sounds: RIFF WAVE (16-bit PCM) and Ogg Vorbis (libvorbisenc).

#include <string>
#include <vector>

namespace soundgen {

// Samples in [-1, 1], one vector per channel, all the same length. Values are rounded to the
// nearest 16-bit step and clipped. False when the file cannot be written.
bool WriteWave16(const std::string& path, int sampleRate,
                 const std::vector<std::vector<double>>& channels);

// Encodes at the given VBR quality (-0.1 .. 1). The serial number is fixed so the bytes repeat.
bool WriteOggVorbis(const std::string& path, int sampleRate,
                    const std::vector<std::vector<double>>& channels, float quality);

}  // namespace soundgen
