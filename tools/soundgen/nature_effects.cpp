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
std::vector<double> Filtered(const std::vector<double>& in, Band band, double hz, double q,
                             int rate) {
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
  double start, seconds;  // when and how long
  double fromHz, toHz;    // pitch at the start and at the end
  double bend;            // >1 bends late, <1 bends early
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

enum CallKind { kFallingChirps, kTrill, kVibratoWhistle, kTeeOo, kWarble, kSweep, kCallKinds };

// One bird of the valley: its voice and where it sits.
struct Bird {
  double pitch;     // scales every call's pitches
  double distance;  // 0 close by .. 1 across the valley: quieter and darker
  int calls[3];     // the kinds of call it sings
};

// Renders one call of the given kind from `start` into `voice`; returns its length in seconds.
// Every call draws its own note count, pitches and pace, so no two are alike.
double RenderCall(std::vector<double>& voice, CallKind kind, double start, double pitch,
                  double level, int rate, Random& rng) {
  auto p = [&](double hz) { return hz * pitch; };
  const double pace = rng.Range(0.85, 1.2);
  double t = start;
  switch (kind) {
    case kFallingChirps: {  // "tsip tsip tsip": short notes falling in pitch
      int notes = 2 + rng.Below(5);
      double high = rng.Range(4200, 4900), low = high * rng.Range(0.6, 0.75);
      for (int i = 0; i < notes; ++i) {
        double d = rng.Range(0.05, 0.08) * pace;
        RenderChirp(
            voice, {t, d, p(high), p(low), rng.Range(0.6, 1.0), 0, 0, level * rng.Range(0.75, 1.0)},
            rate);
        t += d + rng.Range(0.06, 0.1) * pace;
        high *= rng.Range(0.96, 1.02);
        low *= rng.Range(0.96, 1.02);
      }
      break;
    }
    case kTrill: {  // a fast run of rising ticks that speeds up or slows down
      int notes = 8 + rng.Below(16);
      double gap = rng.Range(0.035, 0.06) * pace, accel = rng.Range(0.97, 1.02);
      double base = rng.Range(3000, 3800), drift = rng.Range(-0.012, 0.015);
      for (int i = 0; i < notes; ++i) {
        double hz = base * (1.0 + drift * i);
        RenderChirp(voice,
                    {t, 0.6 * gap, p(hz), p(hz * 1.3), 1.4, 0, 0,
                     level * (0.55 + 0.45 * std::sin(kPi * (i + 0.5) / notes))},
                    rate);
        t += gap;
        gap *= accel;
      }
      t += 0.4 * gap;
      break;
    }
    case kVibratoWhistle: {  // one to three long whistles with a vibrato
      int notes = 1 + rng.Below(3);
      double hz = rng.Range(2400, 3600);
      for (int i = 0; i < notes; ++i) {
        double d = rng.Range(0.25, 0.6) * pace;
        double glide = rng.Range(0.88, 1.08);
        RenderChirp(voice,
                    {t, d, p(hz), p(hz * glide), 1.0, rng.Range(6, 26), rng.Range(60, 220),
                     level * rng.Range(0.7, 1.0)},
                    rate);
        t += d + rng.Range(0.1, 0.25);
        hz *= rng.Range(0.85, 1.15);
      }
      break;
    }
    case kTeeOo: {  // "tee-oo": a held note, then a falling one
      double hz = rng.Range(2700, 3300);
      double d1 = rng.Range(0.14, 0.22) * pace, d2 = rng.Range(0.2, 0.32) * pace;
      RenderChirp(voice, {t, d1, p(hz), p(hz * 0.98), 1.0, 8, 20, level}, rate);
      t += d1 + rng.Range(0.03, 0.07);
      RenderChirp(voice,
                  {t, d2, p(hz * 0.86), p(hz * rng.Range(0.62, 0.72)), 0.7, 0, 0, level * 0.9},
                  rate);
      t += d2;
      if (rng.Unit() < 0.5) {  // and sometimes once more, a little lower
        t += rng.Range(0.25, 0.45);
        RenderChirp(voice, {t, d1, p(hz * 0.96), p(hz * 0.95), 1.0, 8, 20, level * 0.85}, rate);
        t += d1;
      }
      break;
    }
    case kWarble: {  // notes alternating between two pitches
      int notes = 4 + rng.Below(7);
      double lowHz = rng.Range(3400, 4000), highHz = lowHz * rng.Range(1.12, 1.3);
      for (int i = 0; i < notes; ++i) {
        bool high = i % 2 == 1;
        double d = rng.Range(0.045, 0.065) * pace;
        double a = high ? highHz : lowHz;
        RenderChirp(
            voice,
            {t, d, p(a), p(a * (high ? 0.96 : 1.05)), 1.0, 0, 0, level * rng.Range(0.7, 1.0)},
            rate);
        t += d + rng.Range(0.02, 0.035);
      }
      break;
    }
    default: {  // a long sweep, rising or falling, ending in a flick
      bool rising = rng.Unit() < 0.5;
      double a = rng.Range(2200, 2800), b = a * rng.Range(1.4, 1.7);
      double d = rng.Range(0.3, 0.5) * pace;
      RenderChirp(voice,
                  {t, d, p(rising ? a : b), p(rising ? b : a), rising ? 1.6 : 0.6, 0, 0, level},
                  rate);
      t += d + 0.04;
      RenderChirp(voice, {t, 0.05, p(b * 1.1), p(a * 1.2), 1.0, 0, 0, level * 0.7}, rate);
      t += 0.05;
      break;
    }
  }
  return t - start;
}

}  // namespace

std::vector<double> RenderBirdsong(int rate, double seconds, std::uint64_t seed) {
  const std::size_t n = static_cast<std::size_t>(std::llround(seconds * rate));
  Random rng(seed);
  // A few birds round the valley, each with a voice and calls of its own.
  const Bird birds[] = {
      {1.00, 0.0, {kFallingChirps, kTrill, kVibratoWhistle}},
      {0.84, 0.5, {kTeeOo, kVibratoWhistle, kSweep}},
      {1.12, 0.25, {kWarble, kFallingChirps, kTrill}},
      {0.93, 0.8, {kTeeOo, kSweep, kWarble}},
      {1.05, 0.65, {kTrill, kVibratoWhistle, kFallingChirps}},
  };
  const int birdCount = static_cast<int>(sizeof(birds) / sizeof(birds[0]));
  std::vector<std::vector<double>> voices(birdCount, std::vector<double>(n, 0.0));

  // Calls one after another, each bird taking a turn at random, with a gap of one to six seconds
  // (more often short than long) after each. The loop's last gap runs round into its first call,
  // so it too is kept at one second or more.
  const double firstStart = rng.Range(0.3, 0.8);
  double t = firstStart;
  int previousBird = -1, previousKind = -1;
  for (;;) {
    int bird = rng.Below(birdCount);
    if (bird == previousBird) bird = (bird + 1 + rng.Below(birdCount - 1)) % birdCount;
    const Bird& b = birds[bird];
    // Never the same kind of call twice running.
    int pick = rng.Below(3);
    if (b.calls[pick] == previousKind) pick = (pick + 1 + rng.Below(2)) % 3;
    CallKind kind = static_cast<CallKind>(b.calls[pick]);
    // Rendered into scratch first: a call that would crowd the loop's start is left out.
    std::vector<double> scratch(n, 0.0);
    double pitch = b.pitch * rng.Range(0.93, 1.07);
    double level = rng.Range(0.6, 1.0);
    double length = RenderCall(scratch, kind, t, pitch, level, rate, rng);
    if (t + length + 1.0 > seconds + firstStart) break;
    for (std::size_t i = 0; i < n; ++i) voices[bird][i] += scratch[i];
    previousBird = bird;
    previousKind = kind;
    t += length + 1.0 + 5.0 * std::pow(rng.Unit(), 2.2);
  }

  // Distance: quieter, darker and with more of the trees' echo the farther a bird sits.
  std::vector<double> out(n, 0.0);
  for (int bird = 0; bird < birdCount; ++bird) {
    const double d = birds[bird].distance;
    OnePole dark;
    dark.Set(9000.0 - 6000.0 * d, rate);
    std::vector<double> v =
        FilterLooped(voices[bird], [dark](double x) mutable { return dark.Process(x); });
    const double gain = 1.0 - 0.55 * d;
    const long long echo = std::llround((0.05 + 0.07 * d) * rate);
    const double echoGain = 0.12 + 0.14 * d;
    for (std::size_t i = 0; i < n; ++i) {
      out[i] += gain * v[i];
      AddLooped(out, static_cast<long long>(i) + echo, gain * echoGain * v[i]);
    }
  }
  // A soft forest tail round the whole loop.
  Reverb forest(rate, 0.78, 0.45);
  std::vector<double> wetL, wetR;
  RenderLoopedReverb(out, out, forest, &wetL, &wetR);
  for (std::size_t i = 0; i < n; ++i) out[i] += 0.12 * wetL[i];
  NormalizePeak({&out}, 0.7);
  return out;
}

std::vector<double> RenderWaterfall(int rate, double seconds, std::uint64_t seed) {
  const std::size_t n = static_cast<std::size_t>(std::llround(seconds * rate));
  Random rng(seed);
  // Deep rumble, the body of falling water, the hiss of spray and the air above it, each from
  // noise of its own: layers of one noise would cancel where their filters' phases oppose and
  // leave a notch.
  std::vector<double> rumble =
      Filtered(Filtered(WhiteNoise(n, rng), Band::Low, 140, 0.7, rate), Band::Low, 180, 0.7, rate);
  std::vector<double> body = Filtered(WhiteNoise(n, rng), Band::Pass, 620, 0.8, rate);
  std::vector<double> hiss = Filtered(WhiteNoise(n, rng), Band::High, 2400, 0.7, rate);
  OnePole soften;
  soften.Set(9000.0, rate);
  hiss = FilterLooped(hiss, [soften](double x) mutable { return soften.Process(x); });
  std::vector<double> air = Filtered(WhiteNoise(n, rng), Band::High, 7000, 0.7, rate);
  ScaleToRms(rumble, 1.0);
  ScaleToRms(body, 0.6);
  ScaleToRms(hiss, 0.3);
  ScaleToRms(air, 0.07);

  // The roar surges: a slow swell over a faster churn, both repeating exactly with the loop,
  // and each band on a churn of its own so the colour moves as well as the level.
  std::vector<double> swell = Wander(n, 0.35, rate, rng);
  std::vector<double> churnLow = Wander(n, 2.5, rate, rng);
  std::vector<double> churnHigh = Wander(n, 4.0, rate, rng);
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    double gain = 1.0 + 0.1 * swell[i];
    out[i] = (rumble[i] * (1.0 + 0.12 * churnLow[i]) + body[i] * (1.0 + 0.15 * churnLow[i]) +
              (hiss[i] + air[i]) * (1.0 + 0.2 * churnHigh[i])) *
             gain;
  }

  // Splashes: short bursts of bright noise where heavier water lands, scattered round the loop.
  std::vector<double> splashNoise = Filtered(WhiteNoise(n, rng), Band::Pass, 1800, 0.6, rate);
  ScaleToRms(splashNoise, 1.0);
  std::vector<double> splashEnv(n, 0.0);
  const int splashes = static_cast<int>(6.0 * seconds);
  for (int s = 0; s < splashes; ++s) {
    const long long first = std::llround(rng.Unit() * seconds * rate);
    const double decay = rng.Range(0.03, 0.09);
    const double level = rng.Range(0.05, 0.14);
    const long long length = static_cast<long long>(5.0 * decay * rate);
    for (long long k = 0; k < length; ++k) {
      double t = static_cast<double>(k) / rate;
      AddLooped(splashEnv, first + k, level * std::min(1.0, t / 0.01) * std::exp(-t / decay));
    }
  }
  for (std::size_t i = 0; i < n; ++i) out[i] += splashNoise[i] * splashEnv[i];
  NormalizePeak({&out}, 0.8);
  return out;
}

std::vector<double> RenderRiver(int rate, double seconds, std::uint64_t seed) {
  const std::size_t n = static_cast<std::size_t>(std::llround(seconds * rate));
  Random rng(seed);
  // Burbling water: noise through two resonances whose pitches wander as the flow folds over
  // stones, swelling and falling in quick irregular bursts, over a low wash and a faint trickle,
  // each layer from noise of its own.
  std::vector<double> wanderA = Wander(n, 3.0, rate, rng);
  std::vector<double> wanderB = Wander(n, 4.5, rate, rng);
  auto burble = [&](const std::vector<double>& wander, double centreHz, double octaves, double q) {
    std::vector<double> noise = WhiteNoise(n, rng);
    StateVariableFilter f;
    std::size_t i = 0;
    return FilterLooped(noise, [&](double x) {
      f.Set(centreHz * std::pow(2.0, octaves * wander[i]), q, rate);
      i = (i + 1) % n;
      f.Process(x);
      return f.band;
    });
  };
  std::vector<double> gurgle = burble(wanderA, 800, 0.8, 2.5);
  std::vector<double> gurgle2 = burble(wanderB, 1500, 0.7, 2.0);
  std::vector<double> wash = Filtered(WhiteNoise(n, rng), Band::Low, 380, 0.7, rate);
  std::vector<double> trickle = Filtered(WhiteNoise(n, rng), Band::High, 3500, 0.7, rate);
  OnePole soften;  // a trickle, not a hiss: little above 8 kHz
  soften.Set(7000.0, rate);
  trickle = FilterLooped(trickle, [soften](double x) mutable { return soften.Process(x); });
  ScaleToRms(gurgle, 1.0);
  ScaleToRms(gurgle2, 0.6);
  ScaleToRms(wash, 0.4);
  ScaleToRms(trickle, 0.12);
  std::vector<double> swell = Wander(n, 6.0, rate, rng);
  std::vector<double> swell2 = Wander(n, 9.0, rate, rng);

  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    double env = 0.4 + 0.6 * (0.5 + 0.5 * std::tanh(2.5 * swell[i]));
    double env2 = 0.3 + 0.7 * (0.5 + 0.5 * std::tanh(3.0 * swell2[i]));
    out[i] = gurgle[i] * env + gurgle2[i] * env2 + wash[i] + trickle[i];
  }

  // Bubbles: short sine bursts whose pitch rises as they ring out, scattered round the loop.
  std::vector<double> bubbles(n, 0.0);
  const int count = static_cast<int>(24.0 * seconds);
  for (int b = 0; b < count; ++b) {
    double start = rng.Unit() * seconds;
    double hz = 420.0 * std::pow(2400.0 / 420.0, rng.Unit());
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
  ScaleToRms(bubbles, 0.45 * Rms(out));
  for (std::size_t i = 0; i < n; ++i) out[i] += bubbles[i];
  NormalizePeak({&out}, 0.75);
  return out;
}

}  // namespace soundgen
