#pragma once
// Building blocks of the sound generator: a seeded random source, a few filters and a reverb.
// Everything is deterministic: the same seed gives the same bytes on every build.

#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// xorshift64*: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int Below(int n) { return static_cast<int>(Unit() * n); }
  // Uniform in [-1, 1).
  double Signed() { return 2.0 * Unit() - 1.0; }

 private:
  std::uint64_t state_;
};

double MidiToHz(double note);

// A two-pole state-variable filter (Chamberlin form, oversampled twice for stability at high
// cutoffs). Gives low-, band- and high-pass at once.
class StateVariableFilter {
 public:
  void Set(double cutoffHz, double q, double sampleRate);
  void Process(double in);
  double low = 0, band = 0, high = 0;

 private:
  double f_ = 0.1, damp_ = 1.0;
};

// One-pole low-pass, for smoothing and gentle darkening.
class OnePole {
 public:
  void Set(double cutoffHz, double sampleRate) {
    a_ = 1.0 - std::exp(-kTwoPi * cutoffHz / sampleRate);
  }
  double Process(double in) { return y_ += a_ * (in - y_); }

 private:
  double a_ = 1.0, y_ = 0.0;
};

// Applies f to every sample of a periodic signal as if it had been running forever: the signal is
// fed `passes` times round and only the last pass is kept, so a filter's state at the end of the
// loop is the state its start continues from, and the loop point carries no step.
template <typename Filter>
std::vector<double> FilterLooped(const std::vector<double>& in, Filter f, int passes = 3) {
  std::vector<double> out(in.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
  }
  return out;
}

// A stereo reverb: eight damped feedback combs in parallel, then four all-passes, per channel;
// the right channel's delays are a little longer, which spreads the tail. Run over a loop with
// RenderLoopedReverb so the tail that runs past the end lands at the start.
class Reverb {
 public:
  Reverb(double sampleRate, double roomFeedback, double damping);
  void Process(double inL, double inR, double* outL, double* outR);

 private:
  struct Comb {
    std::vector<double> line;
    std::size_t pos = 0;
    double store = 0;
  };
  struct AllPass {
    std::vector<double> line;
    std::size_t pos = 0;
  };
  double Run(Comb* combs, AllPass* passes, double in);
  Comb combsL_[8], combsR_[8];
  AllPass passL_[4], passR_[4];
  double feedback_, damping_;
};

// Reverberates a looped stereo signal in place of its wet part: returns the wet signal of the
// last of `passes` trips round the loop.
void RenderLoopedReverb(const std::vector<double>& inL, const std::vector<double>& inR,
                        Reverb& reverb, std::vector<double>* wetL, std::vector<double>* wetR,
                        int passes = 2);

// Scales so that the largest magnitude across the channels is `peak`.
void NormalizePeak(std::vector<std::vector<double>*> channels, double peak);

}  // namespace soundgen
