/*
 * Turns note numbers into frequencies and supplies the filter, reverb and level steps for sample
 * buffers. A filter needs its coefficients set before samples run through it, while the reverb
 * sizes its delay lines once and then carries their contents from sample to sample. The looped
 * render relies on that carried state to bring the tail round to the start.
 */
#include "synth_dsp.h"

#include <algorithm>

namespace soundgen {

// Note 69 is 440 Hz and 12 steps double it, so 81 gives 880 Hz.
double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

void StateVariableFilter::Set(double cutoffHz, double q, double sampleRate) {
  // Two passes per sample: the coefficient is taken at twice the rate.
  double fc = std::min(cutoffHz, sampleRate * 0.45);
  // The cap on fc keeps f_ below about 1.3 however high the cutoff asked for; the floor on q keeps
  // damp_ at 2 or less.
  f_ = 2.0 * std::sin(kPi * fc / (2.0 * sampleRate));
  damp_ = 1.0 / std::max(q, 0.5);
}

void StateVariableFilter::Process(double in) {
  for (int i = 0; i < 2; ++i) {
    low += f_ * band;
    high = in - low - damp_ * band;
    band += f_ * high;
  }
}

Reverb::Reverb(double sampleRate, double roomFeedback, double damping)
    : feedback_(roomFeedback), damping_(damping) {
  // Delay lengths in samples at 44.1 kHz, chosen mutually prime so the echoes do not pile up.
  static const int kCombs[8] = {1433, 1601, 1867, 2053, 2251, 2399, 2617, 2797};
  static const int kPasses[4] = {557, 443, 337, 227};
  const int spread = 29;
  double scale = sampleRate / 44100.0;
  // Each line must come out at least one sample long, because Run reads a slot before it checks
  // for the wrap.
  for (int i = 0; i < 8; ++i) {
    combsL_[i].line.assign(static_cast<std::size_t>(kCombs[i] * scale), 0.0);
    combsR_[i].line.assign(static_cast<std::size_t>((kCombs[i] + spread) * scale), 0.0);
  }
  for (int i = 0; i < 4; ++i) {
    passL_[i].line.assign(static_cast<std::size_t>(kPasses[i] * scale), 0.0);
    passR_[i].line.assign(static_cast<std::size_t>((kPasses[i] + spread) * scale), 0.0);
  }
}

double Reverb::Run(Comb* combs, AllPass* passes, double in) {
  double sum = 0;
  for (int i = 0; i < 8; ++i) {
    Comb& c = combs[i];
    // Reading the slot before overwriting it makes the delay the full line length. The low-passed
    // store, not y, is fed back, so highs die away faster than lows.
    double y = c.line[c.pos];
    c.store = y * (1.0 - damping_) + c.store * damping_;
    c.line[c.pos] = in + c.store * feedback_;
    if (++c.pos == c.line.size()) c.pos = 0;
    sum += y;
  }
  for (int i = 0; i < 4; ++i) {
    AllPass& a = passes[i];
    double buffered = a.line[a.pos];
    double y = buffered - sum;
    a.line[a.pos] = sum + buffered * 0.5;
    if (++a.pos == a.line.size()) a.pos = 0;
    sum = y;
  }
  return sum;
}

void Reverb::Process(double inL, double inR, double* outL, double* outR) {
  // Each side keeps some of the other: the left reverb receives 0.85 of inL and 0.15 of inR.
  double mono = 0.5 * (inL + inR);
  *outL = Run(combsL_, passL_, 0.7 * inL + 0.3 * mono);
  *outR = Run(combsR_, passR_, 0.7 * inR + 0.3 * mono);
}

void RenderLoopedReverb(const std::vector<double>& inL, const std::vector<double>& inR,
                        Reverb& reverb, std::vector<double>* wetL, std::vector<double>* wetR,
                        int passes) {
  const std::size_t n = inL.size();
  wetL->assign(n, 0.0);
  wetR->assign(n, 0.0);
  // Each pass overwrites the wet buffers but keeps the reverb's state, so the last pass starts
  // with the previous trip's tail. The wet buffers must not be the inputs, which assign would
  // clear.
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t i = 0; i < n; ++i) reverb.Process(inL[i], inR[i], &(*wetL)[i], &(*wetR)[i]);
  }
}

void NormalizePeak(std::vector<std::vector<double>*> channels, double peak) {
  double most = 0;
  for (auto* c : channels) {
    for (double v : *c) most = std::max(most, std::fabs(v));
  }
  // Silence has no peak to scale by and stays as it is. One gain for all channels preserves their
  // balance.
  if (most <= 0) return;
  double gain = peak / most;
  for (auto* c : channels) {
    for (double& v : *c) v *= gain;
  }
}

}  // namespace soundgen
