#include "nature_effects.h"

#include <algorithm>
#include <cmath>

#include "synth_dsp.h"

namespace soundgen {
namespace {

// Adds v at index i of a loop, wrapping.
void AddLooped(std::vector<double>& loop, long long i, double v) {
  const long long n = static_cast<long long>(loop.size());
  loop[static_cast<std::size_t>(((i % n) + n) % n)] += v;
}

std::vector<double> WhiteNoise(std::size_t n, Random& rng) {
  std::vector<double> w(n);
  for (double& v : w) v = rng.Signed();
  return w;
}

double Rms(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v * v;
  return std::sqrt(s / static_cast<double>(x.size()));
}

void ScaleToRms(std::vector<double>& x, double rms) {
  double now = Rms(x);
  if (now <= 0) return;
  for (double& v : x) v *= rms / now;
}

enum class Band { Low, Pass, High };

// The periodic signal through a state-variable filter, as if it had looped forever.
std::vector<double> Filtered(const std::vector<double>& in, Band band, double hz, double q, int rate) {
  StateVariableFilter f;
  f.Set(hz, q, rate);
  return FilterLooped(in, [f, band](double x) mutable {
    f.Process(x);
    return band == Band::Low ? f.low : (band == Band::Pass ? f.band : f.high);
  });
}

// A slow random wander in about [-1, 1], periodic with the loop.
std::vector<double> Wander(std::size_t n, double hz, int rate, Random& rng) {
  std::vector<double> w = Filtered(WhiteNoise(n, rng), Band::Low, hz, 0.7, rate);
  w = Filtered(w, Band::Low, hz, 0.7, rate);
  double most = 0;
  for (double v : w) most = std::max(most, std::fabs(v));
  for (double& v : w) v /= most;
  return w;
}

// ---------------------------------------------------------------------------------------------
// Birdsong.

struct Chirp {
  double start, seconds;     // when and how long
  double fromHz, toHz;       // pitch at the start and at the end
  double bend;               // >1 bends late, <1 bends early
  double vibratoHz, vibratoDepthHz;
  double level;
};

void RenderChirp(std::vector<double>& loop, const Chirp& c, int rate) {
  const long long first = std::llround(c.start * rate);
  const long long count = static_cast<long long>(c.seconds * rate);
  double phase = 0;
  for (long long n = 0; n < count; ++n) {
    double tau = static_cast<double>(n) / static_cast<double>(count);
    double t = static_cast<double>(n) / rate;
    double hz = c.fromHz + (c.toHz - c.fromHz) * std::pow(tau, c.bend) +
                c.vibratoDepthHz * std::sin(kTwoPi * c.vibratoHz * t);
    phase += kTwoPi * hz / rate;
    // A quick rise and a softer fall.
    double env = std::pow(std::sin(kPi * std::pow(tau, 0.7)), 1.6);
    // Overtones only below the Nyquist limit, so none folds back as a false tone.
    double v = std::sin(phase);
    if (2 * hz < 0.5 * rate) v += 0.12 * std::sin(2 * phase);
    if (3 * hz < 0.5 * rate) v += 0.03 * std::sin(3 * phase);
    AddLooped(loop, first + n, v * env * c.level);
  }
}

}  // namespace

std::vector<double> RenderBirdsong(int rate, double seconds, std::uint64_t seed) {
  const std::size_t n = static_cast<std::size_t>(std::llround(seconds * rate));
  Random rng(seed);
  std::vector<double> near(n, 0.0), far(n, 0.0);
  auto jitter = [&](double s) { return s + rng.Range(-0.004, 0.004); };

  // The near bird: three falling chirps, a rising trill, a long warbled whistle.
  double t = 0.12;
  for (int i = 0; i < 3; ++i) {
    RenderChirp(near, {jitter(t), 0.065, rng.Range(4400, 4700), rng.Range(2900, 3100), 0.8, 0, 0, 0.8}, rate);
    t += 0.13;
  }
  t += 0.08;
  for (int i = 0; i < 9; ++i) {
    double rise = 1.0 + 0.02 * i;
    RenderChirp(near, {jitter(t), 0.03, 3150 * rise, 4250 * rise, 1.4, 0, 0, 0.55 + 0.04 * i}, rate);
    t += 0.047;
  }
  t += 0.06;
  RenderChirp(near, {t, 0.28, 3750, 3450, 1.0, 24, 160, 0.7}, rate);

  // Its second phrase: a short warble of alternating notes.
  t = 2.95;
  for (int i = 0; i < 6; ++i) {
    bool high = i % 2 == 1;
    RenderChirp(near, {jitter(t), 0.05, high ? 4700.0 : 3800.0, high ? 4500.0 : 4000.0, 1.0, 0, 0, 0.6}, rate);
    t += 0.075;
  }

  // A farther, lower bird answers: "tee-oo", then a single "tee".
  RenderChirp(far, {2.18, 0.18, 2950, 2880, 1.0, 8, 20, 0.45}, rate);
  RenderChirp(far, {2.40, 0.26, 2500, 2050, 0.7, 0, 0, 0.42}, rate);
  RenderChirp(far, {3.62, 0.17, 2950, 2900, 1.0, 8, 20, 0.38}, rate);

  // Distance: darker, with a faint echo from the trees.
  OnePole dark;
  dark.Set(2600.0, rate);
  far = FilterLooped(far, [dark](double x) mutable { return dark.Process(x); });
  const long long echo = std::llround(0.065 * rate);
  std::vector<double> out(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] += near[i] + far[i];
    AddLooped(out, static_cast<long long>(i) + echo, 0.16 * near[i] + 0.1 * far[i]);
  }
  NormalizePeak({&out}, 0.7);
  return out;
}

std::vector<double> RenderWaterfall(int rate, double seconds, std::uint64_t seed) {
  const std::size_t n = static_cast<std::size_t>(std::llround(seconds * rate));
  Random rng(seed);
  // Deep rumble, the body of falling water, and the hiss of spray, each from noise of its own:
  // layers of one noise would cancel where their filters' phases oppose and leave a notch.
  std::vector<double> rumble =
      Filtered(Filtered(WhiteNoise(n, rng), Band::Low, 140, 0.7, rate), Band::Low, 180, 0.7, rate);
  std::vector<double> body = Filtered(WhiteNoise(n, rng), Band::Pass, 620, 0.9, rate);
  std::vector<double> hiss = Filtered(WhiteNoise(n, rng), Band::High, 2600, 0.7, rate);
  OnePole soften;
  soften.Set(6500.0, rate);
  hiss = FilterLooped(hiss, [soften](double x) mutable { return soften.Process(x); });
  ScaleToRms(rumble, 1.0);
  ScaleToRms(body, 0.55);
  ScaleToRms(hiss, 0.28);

  // The roar surges a little, at a pace that repeats exactly with the loop.
  std::vector<double> surge = Wander(n, 2.5, rate, rng);
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    double phase = kTwoPi * static_cast<double>(i) / static_cast<double>(n);
    double gain = 1.0 + 0.14 * surge[i] + 0.05 * std::sin(3 * phase);
    out[i] = (rumble[i] + body[i] * (1.0 + 0.1 * surge[i]) + hiss[i]) * gain;
  }
  NormalizePeak({&out}, 0.8);
  return out;
}

std::vector<double> RenderRiver(int rate, double seconds, std::uint64_t seed) {
  const std::size_t n = static_cast<std::size_t>(std::llround(seconds * rate));
  Random rng(seed);
  // Gurgling water: band-passed noise that swells and falls in quick irregular bursts, over a
  // low wash and a faint trickle, each layer from noise of its own.
  std::vector<double> gurgle = Filtered(WhiteNoise(n, rng), Band::Pass, 950, 1.3, rate);
  std::vector<double> wash = Filtered(WhiteNoise(n, rng), Band::Low, 380, 0.7, rate);
  std::vector<double> trickle = Filtered(WhiteNoise(n, rng), Band::High, 3200, 0.7, rate);
  ScaleToRms(gurgle, 1.0);
  ScaleToRms(wash, 0.45);
  ScaleToRms(trickle, 0.12);
  std::vector<double> swell = Wander(n, 7.0, rate, rng);

  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    double env = 0.45 + 0.55 * (0.5 + 0.5 * std::tanh(2.5 * swell[i]));
    out[i] = gurgle[i] * env + wash[i] + trickle[i];
  }

  // Bubbles: short sine bursts whose pitch rises as they ring out, scattered round the loop.
  std::vector<double> bubbles(n, 0.0);
  const int count = 80;
  for (int b = 0; b < count; ++b) {
    double start = rng.Unit() * seconds;
    double hz = 420.0 * std::pow(2200.0 / 420.0, rng.Unit());
    double decay = 0.006 + 0.024 * (420.0 / hz) * rng.Range(0.7, 1.3);
    double rise = rng.Range(0.06, 0.2);  // per decay time: a gentle upward "plip"
    double level = rng.Range(0.35, 1.0);
    const long long first = std::llround(start * rate);
    const long long length = static_cast<long long>(5.0 * decay * rate);
    double phase = 0;
    for (long long k = 0; k < length; ++k) {
      double t = static_cast<double>(k) / rate;
      phase += kTwoPi * hz * (1.0 + rise * t / decay) / rate;
      double env = std::min(1.0, t / 0.0006) * std::exp(-t / decay);
      AddLooped(bubbles, first + k, std::sin(phase) * env * level);
    }
  }
  ScaleToRms(bubbles, 0.5 * Rms(out));
  for (std::size_t i = 0; i < n; ++i) out[i] += bubbles[i];
  NormalizePeak({&out}, 0.75);
  return out;
}

}  // namespace soundgen
