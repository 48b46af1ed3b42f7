// soundgen OUTDIR: writes the program's music and effects into OUTDIR:
//   music468.ogg  (stereo 44100 Hz, 96 s)   music486.ogg (stereo 44100 Hz, 60 s)
//   wave482.wav   river, 16 s, 44100 Hz     wave483.wav  birdsong, 36 s, 22050 Hz
//   wave484.wav   waterfall, 16 s, 44100 Hz (PCM 16-bit mono)
// The water is broadband noise and keeps the full rate; the birds sing below 11 kHz, so half the
// rate holds all of them in half the bytes.
// The output depends on nothing but this program: the same bytes on every build.

#include <cstdio>
#include <string>

#include "ambient_music.h"
#include "audio_files.h"
#include "nature_effects.h"

namespace {

constexpr int kWaterRate = 44100;
constexpr int kBirdRate = 22050;
constexpr double kWaterSeconds = 16.0;
constexpr double kBirdSeconds = 36.0;
constexpr float kMusicQuality = 0.4f;

bool WriteMusic(const std::string& path, const soundgen::MusicPlan& plan) {
  soundgen::StereoTrack track = soundgen::RenderMusic(plan);
  return soundgen::WriteOggVorbis(path, plan.sampleRate, {track.left, track.right}, kMusicQuality);
}

bool WriteEffect(const std::string& path, int rate, const std::vector<double>& samples) {
  return soundgen::WriteWave16(path, rate, {samples});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Job {
    const char* name;
    bool ok;
  };
  Job jobs[] = {
      {"wave482.wav", WriteEffect(dir + "/wave482.wav", kWaterRate,
                                  soundgen::RenderRiver(kWaterRate, kWaterSeconds, 0x482))},
      {"wave483.wav", WriteEffect(dir + "/wave483.wav", kBirdRate,
                                  soundgen::RenderBirdsong(kBirdRate, kBirdSeconds, 0x483))},
      {"wave484.wav", WriteEffect(dir + "/wave484.wav", kWaterRate,
                                  soundgen::RenderWaterfall(kWaterRate, kWaterSeconds, 0x484))},
      {"music468.ogg", WriteMusic(dir + "/music468.ogg", soundgen::FirstPiecePlan())},
      {"music486.ogg", WriteMusic(dir + "/music486.ogg", soundgen::SecondPiecePlan())},
  };
  int failures = 0;
  for (const Job& job : jobs) {
    if (!job.ok) {
      std::fprintf(stderr, "soundgen: cannot write %s/%s\n", dir.c_str(), job.name);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
