#include "ambient_music.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "synth_dsp.h"

namespace soundgen {
namespace {

// Stereo circular buffers: a write at any index lands at index mod length.
struct LoopMix {
  explicit LoopMix(std::size_t n) : left(n, 0.0), right(n, 0.0) {}
  void Add(long long i, double l, double r) {
    const long long n = static_cast<long long>(left.size());
    std::size_t k = static_cast<std::size_t>(((i % n) + n) % n);
    left[k] += l;
    right[k] += r;
  }
  std::vector<double> left, right;
};

struct Pan {
  double l, r;
};

// Equal-power pan, -1 left .. 1 right.
Pan PanOf(double pan) {
  double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
  return {std::cos(a), std::sin(a)};
}

// Where a note sounds: the dry mix and the reverb send.
struct Bus {
  LoopMix* dry;
  LoopMix* send;
  double sendLevel;
  void Add(long long i, double v, Pan p) {
    dry->Add(i, v * p.l, v * p.r);
    send->Add(i, v * p.l * sendLevel, v * p.r * sendLevel);
  }
};

// One cycle of the pad's waveform: a soft, saw-like spectrum with fixed random phases (which
// keeps its peaks low and its sound smooth).
class PadWave {
 public:
  explicit PadWave(Random& rng) : table_(kSize + 1) {
    double phases[kHarmonics];
    for (double& p : phases) p = rng.Unit() * kTwoPi;
    double most = 0;
    for (int i = 0; i < kSize; ++i) {
      double x = static_cast<double>(i) / kSize, v = 0;
      for (int h = 1; h <= kHarmonics; ++h)
        v += std::sin(kTwoPi * h * x + phases[h - 1]) / std::pow(h, 1.5);
      table_[i] = v;
      most = std::max(most, std::fabs(v));
    }
    for (double& v : table_) v /= most;
    table_[kSize] = table_[0];
  }
  // phase in cycles, any value
  double At(double phase) const {
    double x = (phase - std::floor(phase)) * kSize;
    int i = static_cast<int>(x);
    double f = x - i;
    return table_[i] + f * (table_[i + 1] - table_[i]);
  }

 private:
  static constexpr int kSize = 4096;
  static constexpr int kHarmonics = 14;
  std::vector<double> table_;
};

double RaisedCosine(double x) { return 0.5 - 0.5 * std::cos(kPi * std::clamp(x, 0.0, 1.0)); }

void RenderPadNote(Bus& bus, const PadWave& wave, int rate, double start, double hold, int midi,
                   double pan, double gain, double brightness, Random& rng) {
  const double attack = 3.0, release = 4.5;
  const double total = hold + release;
  const double hz = MidiToHz(midi);
  const double detune[3] = {-0.0035, 0.0, 0.0041};  // about -6 and +7 cents
  double phase[3];
  for (double& p : phase) p = rng.Unit();
  const double vibratoRate = rng.Range(0.15, 0.3), vibratoPhase = rng.Unit() * kTwoPi;
  StateVariableFilter filter;
  const Pan p = PanOf(pan);
  const long long first = std::llround(start * rate);
  const long long count = static_cast<long long>(total * rate);
  for (long long n = 0; n < count; ++n) {
    double t = static_cast<double>(n) / rate;
    double env = t < attack ? RaisedCosine(t / attack)
                            : (t < hold ? 1.0 : 1.0 - RaisedCosine((t - hold) / release));
    double vibrato = 1.0 + 0.0012 * std::sin(kTwoPi * vibratoRate * t + vibratoPhase);
    double v = 0;
    for (int k = 0; k < 3; ++k) {
      phase[k] += hz * (1.0 + detune[k]) * vibrato / rate;
      v += wave.At(phase[k]);
    }
    if ((n & 31) == 0) filter.Set(220.0 + brightness * std::pow(env, 1.5), 0.8, rate);
    filter.Process(v / 3.0);
    bus.Add(first + n, filter.low * env * gain, p);
  }
}

void RenderBassNote(Bus& bus, int rate, double start, double hold, int midi, double gain) {
  const double attack = 1.5, release = 3.5;
  const double hz = MidiToHz(midi);
  const long long first = std::llround(start * rate);
  const long long count = static_cast<long long>((hold + release) * rate);
  for (long long n = 0; n < count; ++n) {
    double t = static_cast<double>(n) / rate;
    double env = t < attack ? RaisedCosine(t / attack)
                            : (t < hold ? 1.0 : 1.0 - RaisedCosine((t - hold) / release));
    double w = kTwoPi * hz * t;
    double v = std::sin(w) + 0.22 * std::sin(2 * w) + 0.06 * std::sin(3 * w);
    bus.Add(first + n, v * env * gain, {0.7071, 0.7071});
  }
}

// A soft FM bell: an inharmonic sideband spectrum that mellows as the modulation decays, over a
// pure fundamental that rings longer.
void RenderBellNote(Bus& bus, int rate, double start, int midi, double pan, double gain) {
  const double hz = MidiToHz(midi);
  const double seconds = 5.5;
  const Pan p = PanOf(pan);
  const long long first = std::llround(start * rate);
  const long long count = static_cast<long long>(seconds * rate);
  for (long long n = 0; n < count; ++n) {
    double t = static_cast<double>(n) / rate;
    double attack = std::min(1.0, t / 0.004);
    double fade = t > seconds - 0.5 ? RaisedCosine((seconds - t) / 0.5) : 1.0;
    double index = 1.8 * std::exp(-t / 0.45) + 0.25;
    double fm = std::sin(kTwoPi * hz * t + index * std::sin(kTwoPi * hz * 3.5 * t));
    double v = 0.55 * fm * std::exp(-t / 1.6) +
               0.45 * std::sin(kTwoPi * hz * t) * std::exp(-t / 2.6) +
               0.08 * std::sin(kTwoPi * hz * 2.76 * t) * std::exp(-t / 0.7);
    bus.Add(first + n, v * attack * fade * gain, p);
  }
}

// A plucked string (Karplus-Strong): a burst of darkened noise circulating in a tuned delay line
// that loses a little of its top end on every trip.
void RenderPluckNote(Bus& bus, int rate, double start, int midi, double pan, double gain,
                     Random& rng) {
  const double hz = MidiToHz(midi);
  const double seconds = 3.5, t60 = 2.4;
  const double period = rate / hz;
  const double delay = period - 0.5;  // the averaging filter adds half a sample
  const double loss = std::pow(10.0, -3.0 / (t60 * hz));
  std::vector<double> line(static_cast<std::size_t>(period) + 4, 0.0);
  OnePole darken;
  darken.Set(1200.0, rate);
  const Pan p = PanOf(pan);
  const long long first = std::llround(start * rate);
  const long long count = static_cast<long long>(seconds * rate);
  const long long excite = static_cast<long long>(period);
  const std::size_t size = line.size();
  double previous = 0;
  for (long long n = 0; n < count; ++n) {
    double readPos = static_cast<double>(n) - delay;
    double y = 0;
    if (readPos >= 0) {
      long long i = static_cast<long long>(readPos);
      double f = readPos - i;
      y = line[i % size] * (1.0 - f) + line[(i + 1) % size] * f;
    }
    double filtered = 0.5 * (y + previous) * loss;
    previous = y;
    double in = n < excite ? darken.Process(rng.Signed()) : 0.0;
    line[n % size] = filtered + in;
    double t = static_cast<double>(n) / rate;
    double fade = t > seconds - 0.4 ? RaisedCosine((seconds - t) / 0.4) : 1.0;
    bus.Add(first + n, line[n % size] * fade * gain, p);
  }
}

double Rms(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * a[i] + b[i] * b[i];
  return std::sqrt(sum / (2.0 * static_cast<double>(a.size())));
}

bool InScale(int midi, const std::vector<int>& scale) {
  return std::find(scale.begin(), scale.end(), ((midi % 12) + 12) % 12) != scale.end();
}

}  // namespace

StereoTrack RenderMusic(const MusicPlan& plan) {
  const int rate = plan.sampleRate;
  const std::size_t length = static_cast<std::size_t>(std::llround(plan.seconds * rate));
  LoopMix dry(length), send(length);
  Random rng(plan.seed);
  PadWave wave(rng);

  const double chordSeconds = plan.seconds / static_cast<double>(plan.chords.size());
  const int chordSteps = static_cast<int>(std::lround(chordSeconds / plan.stepSeconds));

  Bus padBus{&dry, &send, 0.45};
  Bus bassBus{&dry, &send, 0.05};
  Bus bellBus{&dry, &send, 0.8};
  Bus pluckBus{&dry, &send, 0.6};

  // The melody's notes: the scale across its range.
  std::vector<int> melodyNotes;
  for (int m = plan.melodyLow; m <= plan.melodyHigh; ++m) {
    if (InScale(m, plan.scale)) melodyNotes.push_back(m);
  }
  int melodyAt = static_cast<int>(melodyNotes.size()) / 2;

  // Rhythms of the bell phrases, in grid steps from the chord's start.
  static const std::vector<std::vector<int>> kLeadPhrases = {
      {0, 3, 6, 8}, {0, 2, 4, 7, 10}, {2, 6, 8, 12}, {0, 3, 4, 8, 11}, {4, 6, 7, 12}, {0, 6, 9}};
  static const std::vector<std::vector<int>> kAnswerPhrases = {
      {0, 8}, {6, 10}, {}, {2, 6, 8, 12}, {4}};
  static const std::vector<std::vector<int>> kSparsePhrases = {{0}, {8}, {4, 12}, {}, {2, 9}};
  const bool bellsLead = plan.bellLevel >= plan.pluckLevel;

  for (std::size_t c = 0; c < plan.chords.size(); ++c) {
    const Chord& chord = plan.chords[c];
    // Half a grid step late, so that no onset falls on the loop point itself.
    const double start = chordSeconds * static_cast<double>(c) + 0.5 * plan.stepSeconds;
    // Pads hold until the next chord, whose attack overlaps their release.
    for (int v = 0; v < 4; ++v) {
      double pan = -0.6 + 0.4 * v + rng.Range(-0.1, 0.1);
      RenderPadNote(padBus, wave, rate, start, chordSeconds, chord.pad[v], pan, 0.16,
                    plan.padBrightness, rng);
    }
    RenderBassNote(bassBus, rate, start, chordSeconds, chord.bass, 0.2);

    if (plan.bellLevel > 0) {
      const auto& pool = bellsLead ? (c % 2 == 0 ? kLeadPhrases : kAnswerPhrases) : kSparsePhrases;
      const std::vector<int>& phrase = pool[rng.Below(static_cast<int>(pool.size()))];
      for (std::size_t k = 0; k < phrase.size(); ++k) {
        if (phrase[k] >= chordSteps) continue;
        if (k == 0) {
          // A phrase opens on a tone of its chord, near where the melody stands.
          int best = melodyAt, bestDistance = 1000;
          for (int i = 0; i < static_cast<int>(melodyNotes.size()); ++i) {
            bool chordTone = false;
            for (int pc : chord.pad) chordTone |= (melodyNotes[i] - pc) % 12 == 0;
            int d = std::abs(i - melodyAt);
            if (chordTone && d < bestDistance) best = i, bestDistance = d;
          }
          melodyAt = best;
        } else {
          static const int kSteps[] = {-2, -1, -1, 1, 1, 2, 0, -1, 1};
          melodyAt += kSteps[rng.Below(9)];
          if (melodyAt < 0) melodyAt = 1;
          if (melodyAt >= static_cast<int>(melodyNotes.size()))
            melodyAt = static_cast<int>(melodyNotes.size()) - 2;
        }
        double when = start + phrase[k] * plan.stepSeconds + rng.Range(-0.008, 0.008);
        double velocity = (k == 0 ? 1.0 : rng.Range(0.6, 0.9)) * plan.bellLevel;
        RenderBellNote(bellBus, rate, when, melodyNotes[melodyAt], rng.Range(-0.45, 0.45),
                       velocity);
      }
    }

    if (plan.pluckLevel > 0) {
      const int pattern[6] = {0, 1, 2, 3, 2, 1};
      const double skip = bellsLead ? 0.55 : 0.2;
      int k = 0;
      for (double s = 0; s < chordSteps - 0.01; s += plan.arpeggioSteps, ++k) {
        if (k > 0 && rng.Unit() < skip) continue;
        int note = chord.pad[pattern[k % 6]] + 12;
        double when = start + s * plan.stepSeconds + rng.Range(-0.006, 0.006);
        double velocity = (k % 6 == 0 ? 1.0 : rng.Range(0.55, 0.8)) * plan.pluckLevel;
        RenderPluckNote(pluckBus, rate, when, note, rng.Range(-0.5, 0.5), velocity, rng);
      }
    }
  }

  // The reverb runs round the loop twice, so its tail from the end is heard at the start.
  Reverb reverb(rate, 0.86, 0.3);
  std::vector<double> wetL, wetR;
  RenderLoopedReverb(send.left, send.right, reverb, &wetL, &wetR);
  double wetGain = 0.55 * Rms(dry.left, dry.right) / std::max(1e-12, Rms(wetL, wetR));

  StereoTrack out;
  out.left.resize(length);
  out.right.resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    out.left[i] = dry.left[i] + wetGain * wetL[i];
    out.right[i] = dry.right[i] + wetGain * wetR[i];
  }
  NormalizePeak({&out.left, &out.right}, 0.7);  // about -3 dBFS
  return out;
}

MusicPlan FirstPiecePlan() {
  MusicPlan plan;
  plan.seconds = 96.0;
  plan.sampleRate = 44100;
  // D major, one chord every 8 s: Dmaj9 Bm7 Gmaj7 A6sus  D/F# Em9 Gmaj7 Asus4  Bm9 Gmaj9 Em7 A7sus4
  plan.chords = {
      {38, {54, 57, 61, 64}}, {35, {54, 57, 62, 66}}, {43, {54, 59, 62, 66}},
      {45, {52, 57, 62, 66}}, {42, {50, 57, 62, 64}}, {40, {54, 59, 62, 67}},
      {43, {50, 54, 59, 62}}, {45, {52, 57, 62, 64}}, {35, {50, 54, 57, 61}},
      {43, {50, 57, 59, 66}}, {40, {50, 55, 59, 62}}, {45, {52, 55, 62, 64}},
  };
  plan.scale = {2, 4, 6, 9, 11};  // D E F# A B
  plan.melodyLow = 74;
  plan.melodyHigh = 88;
  plan.stepSeconds = 0.5;
  plan.padBrightness = 1300.0;
  plan.bellLevel = 0.30;
  plan.pluckLevel = 0.14;
  plan.arpeggioSteps = 2.0;
  plan.seed = 0x5EED468;
  return plan;
}

MusicPlan SecondPiecePlan() {
  MusicPlan plan;
  plan.seconds = 60.0;
  plan.sampleRate = 44100;
  // The two pieces sound together whenever music is on, at every offset as their loops drift
  // (96 s against 60 s). So this one keeps to the D major pentatonic notes (D E F# A B), which
  // sit inside the first piece's key without a semitone between them; one chord every 7.5 s:
  // D6  Bm11  E9sus  Asus2  D/F#  Bm  Esus4  Asus4
  plan.chords = {
      {38, {57, 59, 62, 66}}, {47, {54, 57, 62, 64}}, {40, {54, 59, 62, 64}},
      {45, {52, 57, 59, 62}}, {42, {54, 57, 62, 64}}, {47, {54, 59, 62, 66}},
      {40, {52, 57, 59, 64}}, {45, {52, 57, 62, 64}},
  };
  plan.scale = {2, 4, 6, 9, 11};  // D E F# A B
  plan.melodyLow = 74;
  plan.melodyHigh = 86;
  plan.stepSeconds = 0.375;
  plan.padBrightness = 900.0;
  plan.bellLevel = 0.22;
  plan.pluckLevel = 0.30;
  plan.arpeggioSteps = 1.0;
  plan.seed = 0x5EED486;
  return plan;
}

}  // namespace soundgen
