// Run: build/listener_jumps [--frames N] [--seed S] [--step MS] [--wav FILE] [--minus FILE]
// [--probe]
//                           [--trace] [SETTINGS]
// Plays Saver mode headless as `quellorin --headless` does (SDL's offscreen driver at 160x90,
// OpenAL's loopback device pulled every frame, the same virtual clock), and notes every frame in
// which the camera cuts: the six effects' places relative to the camera, which move smoothly
// while the camera flies, then jump. Then it measures the level of the mix (or of FILE, a WAV
// written by `quellorin --headless --audio-out FILE` with the same seed, frames and step) across
// each cut:
//   L(t)   RMS of one channel of the mix over [t, t + 100 ms), in dB (a cut may pan a source
//          across: the channel that changes more counts)
//   step   the largest |L(t + 100 ms) - L(t)| (two windows side by side) for t in 10 ms steps
//          from 200 ms before the cut to 200 ms after it
// measured on the whole mix and on its band below about 1 kHz (the water, without the birds'
// calls). The same measure at the midpoints between cuts tells what the sound does by itself.
// --minus FILE takes a WAV of the same seed, frames and step away from the mix, sample by sample,
// before measuring: with `quellorin --headless -no-sfx --audio-out FILE` that is the music, which
// no cut moves, and what is left is the six effects, which the cuts do move; the music's own notes
// then no longer count as steps at a cut that happens to fall on one.
// Prints one line per cut (with --trace also the level every 50 ms from 300 ms before it to 600 ms
// after) and a summary line:
//   cuts= step_db_max= step_db_median= quiet_step_db_median= quiet_step_db_p90=
//   low_step_db_max= low_step_db_median= low_quiet_step_db_median= low_quiet_step_db_p90=
// With --probe each of the six effects plays a steady tone of its own (300 to 800 Hz, whole periods
// in every window) and the music is left out (both pieces: the saver plays its second piece
// whenever the effects are on, so the probe refuses the back end's streams): the level then moves
// only as the back end moves the sources' gains, and the measure reads those alone. One tone per
// source, not one per sound: two sources of one tone would add by their phases (the back end starts
// sources of one sound at different points of it), and a small change of gain near a cancellation
// reads as a large step; tones of different frequencies add as powers in every window, whatever
// their phases. SETTINGS are the saver's switches (for example -no-music), as quellorin takes them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/audio/openal/openal_audio.h"
#include "platform/audio/riff_wave.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/headless/headless_os_host.h"
#include "platform/os/sdl/hack_run.h"
#include "platform/os/sdl/sdl_window_map.h"
#include "scene/nature_saver.h"
#include "shell/saver_app.h"
#include "shell/saver_entry.h"
#include "sound/scene_sounds.h"
#include "sound/sound_manager.h"
#include "support/headless_saver_host.h"

namespace {

// A frame whose effects moved farther than this (world units) relative to the camera is a cut:
// the camera's flight moves them a fraction of a unit per frame.
constexpr double kCutUnits = 3.0;

struct Run {
  long wanted = 1800;
  DWORD stepMs = 33;
  long frames = 0;
  double audioOwed = 0.0;
  std::vector<std::int16_t> audio;  // interleaved stereo, the whole run
  std::vector<AudioVector> previous;
  std::vector<long> cutAt;  // audio frame at which each cut's new places take effect
  double largestSmoothMove = 0.0;
};
Run* g_run = nullptr;

void PullAudio(Run& r) {
  if (!OpenAlLoopbackActive()) return;
  const int rate = OpenAlOutputRate();
  if (rate <= 0) return;
  r.audioOwed += static_cast<double>(rate) * r.stepMs / 1000.0;
  const int frames = static_cast<int>(r.audioOwed);
  if (frames <= 0) return;
  r.audioOwed -= frames;
  std::size_t at = r.audio.size();
  r.audio.resize(at + static_cast<std::size_t>(frames) * 2);
  RenderLoopbackAudio(r.audio.data() + at, frames);
}

void OnFrame(CSaverApp& app) {
  Run& r = *g_run;
  ++r.frames;
  // The places this frame gave the effects are heard from the audio pulled next.
  std::vector<AudioVector> now;
  const SoundTables& tables = static_cast<CNatureSaver&>(app).sceneSounds.manager.tables;
  for (const SampleRecord& s : tables.samples)
    now.push_back({s.position.x, s.position.y, s.position.z});
  if (now.size() == r.previous.size() && r.frames > 2) {
    double most = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
      double dx = now[i].x - r.previous[i].x, dy = now[i].y - r.previous[i].y,
             dz = now[i].z - r.previous[i].z;
      most = std::max(most, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    const long at = static_cast<long>(r.audio.size() / 2);
    if (most > kCutUnits) {
      // A cut that takes two frames (the camera placed, then turned) is one cut.
      if (r.cutAt.empty() || at - r.cutAt.back() > 22050) r.cutAt.push_back(at);
    } else {
      r.largestSmoothMove = std::max(r.largestSmoothMove, most);
    }
  }
  r.previous = now;
  PullAudio(r);
  if (r.frames >= r.wanted) app.RequestEnd();
}

// Levels in dB of [i * hop, i * hop + window) of x.
std::vector<double> Levels(const std::vector<double>& x, std::size_t window, std::size_t hop) {
  std::vector<double> out;
  for (std::size_t start = 0; start + window <= x.size(); start += hop) {
    double s = 0;
    for (std::size_t i = start; i < start + window; ++i) s += x[i] * x[i];
    out.push_back(10.0 * std::log10(s / static_cast<double>(window) + 1e-12));
  }
  return out;
}

// The largest change from one 100 ms window to the next, for first windows starting from `from`
// to `to` (in 10 ms hops).
double StepAround(const std::vector<double>& level, long from, long to) {
  double most = 0;
  for (long i = std::max(0L, from); i + 10 < static_cast<long>(level.size()) && i <= to; ++i) {
    most = std::max(most, std::fabs(level[i + 10] - level[i]));
  }
  return most;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1,
                    static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

struct Measure {
  std::vector<double> cuts, quiet;
  std::vector<std::string> traces;  // per cut: L every 50 ms from 300 ms before to 600 ms after
};

Measure MeasureMix(const std::vector<double>& mono, int rate, const std::vector<long>& cutAt) {
  const std::size_t hop = static_cast<std::size_t>(rate / 100);
  std::vector<double> level = Levels(mono, static_cast<std::size_t>(rate / 10), hop);
  Measure m;
  for (long at : cutAt) {
    long i = at / static_cast<long>(hop);
    m.cuts.push_back(StepAround(level, i - 20, i + 20));
    std::string trace;
    for (long k = i - 30; k <= i + 60 && k < static_cast<long>(level.size()); k += 5) {
      char text[16];
      std::snprintf(text, sizeof(text), " %.1f", k >= 0 ? level[k] : 0.0);
      trace += text;
    }
    m.traces.push_back(trace);
  }
  for (std::size_t k = 0; k + 1 < cutAt.size(); ++k) {
    long mid = (cutAt[k] + cutAt[k + 1]) / 2 / static_cast<long>(hop);
    if (cutAt[k + 1] - cutAt[k] < 2 * rate) continue;
    m.quiet.push_back(StepAround(level, mid - 20, mid + 20));
  }
  return m;
}

// The probe's tones, one per effect in the order the scene loads them (the back end's own
// SampleLoad below hands the nth load the nth tone).
std::vector<std::vector<std::uint8_t>> g_probeTones;
std::size_t g_probeLoads = 0;
AudioEntryPoints g_probeTable{};

HAUDIOSAMPLE ProbeSampleLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                             DWORD maxPlaybacks, DWORD flags) {
  if ((flags & AUDIO_SAMPLE_3D) && g_probeLoads < g_probeTones.size()) {
    const std::vector<std::uint8_t>& tone = g_probeTones[g_probeLoads++];
    return OpenAlAudioEntryPoints().SampleLoad(
        fromMemory, tone.data(), 0, static_cast<DWORD>(tone.size()), maxPlaybacks, flags);
  }
  return OpenAlAudioEntryPoints().SampleLoad(fromMemory, file, offset, length, maxPlaybacks, flags);
}

HAUDIOSTREAM ProbeStreamCreateFile(BOOL, const void*, DWORD, DWORD, DWORD) { return 0; }

// A mono 16-bit WAVE image of one second of a tone at 22050 Hz.
std::vector<std::uint8_t> ToneWave(double hz) {
  const int rate = 22050;
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Byte by byte: GCC 12 takes a range insert into the still empty vector for an overflow.
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  put(36 + rate * 2, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(rate * 2, 4);
  for (int i = 0; i < rate; ++i) {
    put(static_cast<std::uint16_t>(static_cast<std::int16_t>(
            std::lround(8000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / rate)))),
        2);
  }
  return out;
}

bool ReadWav(const std::string& path, std::vector<std::int16_t>* stereo, int* rate) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RiffWaveInfo info{};
  if (bytes.empty() || !ParseRiffWave(bytes.data(), bytes.size(), &info) || info.channels != 2 ||
      info.bitsPerSample != 16)
    return false;
  stereo->resize(info.sampleBytes / 2);
  std::copy(info.samples, info.samples + info.sampleBytes,
            reinterpret_cast<std::uint8_t*>(stereo->data()));
  *rate = info.sampleRate;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  std::string wavPath, minusPath;
  std::vector<std::string> saverArguments;
  unsigned seed = 1;
  bool probe = false, trace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frames" && i + 1 < argc) {
      run.wanted = std::max(2L, std::atol(argv[++i]));
    } else if (arg == "--step" && i + 1 < argc) {
      run.stepMs = static_cast<DWORD>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::atol(argv[++i]));
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg == "--probe") {
      probe = true;
      saverArguments.push_back("-no-music");
    } else if (arg == "--wav" && i + 1 < argc) {
      wavPath = argv[++i];
    } else if (arg == "--minus" && i + 1 < argc) {
      minusPath = argv[++i];
    } else if (!arg.empty() && arg[0] == '-' && arg.rfind("--", 0) != 0) {
      saverArguments.push_back(arg);
    } else {
      std::fprintf(stderr,
                   "usage: listener_jumps [--frames N] [--seed S] [--step MS] [--wav FILE] "
                   "[--minus FILE] [--probe] "
                   "[--trace] [SETTINGS]\n");
      return 2;
    }
  }
  HackOptions hack;
  std::string error;
  if (!ParseHackOptions(saverArguments, &hack, &error)) {
    std::fprintf(stderr, "listener_jumps: %s\n", error.c_str());
    return 2;
  }
  SetFixedRandomSeed(seed);
  if (probe) {
    // Birds (three), waterfall, river (two): the frequencies are 100 Hz apart, so every pair has
    // whole periods of their difference in a 100 ms window.
    for (double hz : {700.0, 800.0, 600.0, 300.0, 500.0, 400.0})
      g_probeTones.push_back(ToneWave(hz));
    g_probeTable = OpenAlAudioEntryPoints();
    g_probeTable.SampleLoad = ProbeSampleLoad;
    g_probeTable.StreamCreateFile = ProbeStreamCreateFile;
    InstallAudioBackend(&g_probeTable);
  } else {
    InstallAudioBackend(&OpenAlAudioEntryPoints());
  }
  GlBackendOptions gl;
  gl.headless = true;
  gl.vsync = false;
  gl.windowOf = SdlWindowOf;
  SetDirect3DFactory([gl](UINT) { return CreateGlDirect3D(gl); });
  auto application = std::make_unique<CNatureSaver>();

  HeadlessOsHost host(run.stepMs);
  if (!StartHeadlessSaverHost(host, 160, 90, "listener_jumps /s")) {
    std::fprintf(stderr, "listener_jumps: the offscreen video driver could not start\n");
    return 1;
  }
  host.SetSettingsOverrides(RunOverrides(hack, false));
  host.StartAtRepeatableTime();  // as a seeded headless run
  SetOsHost(&host);
  g_run = &run;
  SetFrameObserver(OnFrame);
  SetOpenAlLoopback(true);
  SaverMain(reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr)));
  SetFrameObserver(nullptr);
  g_run = nullptr;
  SetOsHost(nullptr);

  std::vector<std::int16_t> stereo = run.audio;
  int rate = 44100;
  if (!wavPath.empty() && !ReadWav(wavPath, &stereo, &rate)) {
    std::fprintf(stderr, "listener_jumps: cannot read %s as 16-bit stereo WAVE\n", wavPath.c_str());
    return 1;
  }
  std::vector<double> minus;  // the WAV to take away, one value per sample of `stereo`
  if (!minusPath.empty()) {
    std::vector<std::int16_t> other;
    int otherRate = 0;
    if (!ReadWav(minusPath, &other, &otherRate) || otherRate != rate) {
      std::fprintf(stderr, "listener_jumps: cannot read %s as 16-bit stereo WAVE at %d Hz\n",
                   minusPath.c_str(), rate);
      return 1;
    }
    minus.assign(stereo.size(), 0.0);
    for (std::size_t i = 0; i < stereo.size() && i < other.size(); ++i) minus[i] = other[i];
  }
  // Each channel, and its band below about 1 kHz (two one-pole low-passes). A cut can pan a
  // source from one side to the other, so the channels are measured apart and the larger change
  // counts.
  const std::size_t frames = stereo.size() / 2;
  const double a = 1.0 - std::exp(-2.0 * 3.14159265358979 * 1000.0 / rate);
  Measure all, water;
  for (int side = 0; side < 2; ++side) {
    std::vector<double> x(frames), low(frames);
    double y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      x[i] = (stereo[2 * i + side] - (minus.empty() ? 0.0 : minus[2 * i + side])) / 32768.0;
      y1 += a * (x[i] - y1);
      y2 += a * (y1 - y2);
      low[i] = y2;
    }
    Measure m = MeasureMix(x, rate, run.cutAt), w = MeasureMix(low, rate, run.cutAt);
    if (side == 0) {
      all = m;
      water = w;
      continue;
    }
    for (std::size_t k = 0; k < m.cuts.size(); ++k) {
      if (m.cuts[k] > all.cuts[k]) all.traces[k] = m.traces[k];
      all.cuts[k] = std::max(all.cuts[k], m.cuts[k]);
      water.cuts[k] = std::max(water.cuts[k], w.cuts[k]);
    }
    for (std::size_t k = 0; k < m.quiet.size(); ++k) {
      all.quiet[k] = std::max(all.quiet[k], m.quiet[k]);
      water.quiet[k] = std::max(water.quiet[k], w.quiet[k]);
    }
  }
  for (std::size_t k = 0; k < run.cutAt.size(); ++k) {
    std::printf("cut at %.2f s: step %.1f dB, below 1 kHz %.1f dB\n",
                static_cast<double>(run.cutAt[k]) / rate, all.cuts[k], water.cuts[k]);
    if (trace)
      std::printf("  L every 50 ms from -300 ms (the channel that moved more):%s\n",
                  all.traces[k].c_str());
  }
  std::printf("largest_smooth_move_units=%.2f\n", run.largestSmoothMove);
  std::printf(
      "cuts=%zu step_db_max=%.1f step_db_median=%.1f quiet_step_db_median=%.1f "
      "quiet_step_db_p90=%.1f "
      "low_step_db_max=%.1f low_step_db_median=%.1f low_quiet_step_db_median=%.1f "
      "low_quiet_step_db_p90=%.1f\n",
      run.cutAt.size(), Quantile(all.cuts, 1.0), Quantile(all.cuts, 0.5), Quantile(all.quiet, 0.5),
      Quantile(all.quiet, 0.9), Quantile(water.cuts, 1.0), Quantile(water.cuts, 0.5),
      Quantile(water.quiet, 0.5), Quantile(water.quiet, 0.9));
  return run.frames > 0 ? 0 : 1;
}
