#pragma once
// The two ambient music pieces: soft pads over a slow chord cycle, a low bass, a bell or plucked
// melody and a long reverb. Everything is rendered into a circular buffer the length of the piece,
// so notes and reverb tails that run past the end come back in at the start and the piece loops
// without a seam.

#include <cstdint>
#include <vector>

namespace soundgen {

struct Chord {
  int bass;    // MIDI note of the bass
  int pad[4];  // MIDI notes of the pad voicing
};

struct MusicPlan {
  double seconds;  // length of the loop
  int sampleRate;
  std::vector<Chord> chords;  // played in order, evenly spaced over the loop
  std::vector<int> scale;     // pitch classes the melody may use
  int melodyLow, melodyHigh;  // MIDI range of the melody
  double stepSeconds;         // the melody's rhythmic grid
  double padBrightness;       // pad filter cut-off in Hz at its fullest
  double bellLevel;           // 0 turns the bell melody off
  double pluckLevel;          // 0 turns the plucked arpeggios off
  double arpeggioSteps;       // grid steps between arpeggio notes
  std::uint64_t seed;
};

struct StereoTrack {
  std::vector<double> left, right;
};

StereoTrack RenderMusic(const MusicPlan& plan);

// The plans of the two shipped pieces (96 s and 60 s). Both play at once when music is on, so
// they share a key: the first in D major, the second on its pentatonic notes only.
MusicPlan FirstPiecePlan();
MusicPlan SecondPiecePlan();

}  // namespace soundgen
