#include "platform/audio/openal/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/openal/ogg_memory_decoder.h"
#include "platform/audio/pcm_measures.h"
#include "platform/audio/riff_wave.h"
#include "platform/os/diagnostics.h"
#include "platform/os/process_memory.h"

namespace {

// Handles carry their kind in the top four bits and a 1-based slot number below; slots are
// never reused, so a stale handle is refused rather than reaching a later sound.
constexpr DWORD kSampleKind = 1;
constexpr DWORD kChannelKind = 2;
constexpr DWORD kStreamKind = 3;
constexpr int kKindShift = 28;

DWORD MakeHandle(DWORD kind, std::size_t slot) {
  return (kind << kKindShift) | static_cast<DWORD>(slot + 1);
}

bool SlotOf(DWORD handle, DWORD kind, std::size_t count, std::size_t* slot) {
  if ((handle >> kKindShift) != kind) return false;
  DWORD n = handle & ((1u << kKindShift) - 1);
  if (n == 0 || n > count) return false;
  *slot = n - 1;
  return true;
}

constexpr float kSpeedOfSound = 343.3f;  // metres per second
constexpr int kStreamBuffers = 4;
constexpr int kStreamBufferFrames = 4096;  // about 93 ms at 44100 Hz
// The loopback mix is pulled in slices this long, and glides advance between slices: about
// 6 ms at 44100 Hz, so a glide moves in steps far too small to hear.
constexpr int kLoopbackSliceFrames = 256;

// A jump of the listener (a cut to another shot) moves every source at once. Heard as it is
// given, each source's level and place would step; instead a source glides from where it is
// heard to where it now is over this long. The picture hides the same cut behind a cross-fade of
// 0.85 s (the old view's opacity falls by 30 of 255 every 100 ms), so the sound moves as long as
// the picture does. A glide of 0.4 s, half that, moving evenly along its path, moved one channel
// of the mix by up to 8 dB from one 100 ms window to the next at the saver's cuts with a steady
// tone for each source (a source panned across changes that channel most in part of its turn;
// PaceGlides below evens that out).
constexpr double kGlideSeconds = 0.85;
// A move is a jump when it changes a source's distance level by more than this, or turns it
// round the listener by more than this. Smaller moves (a camera flying, turning) are followed at
// once, so the sound keeps up with the picture.
constexpr double kJumpDecibels = 1.0;
constexpr double kJumpRadians = 0.17;  // about 10 degrees
constexpr double kPiRadians = 3.14159265358979323846;
// A glide's path is paced so that the level of each channel of the mix changes evenly along it
// (see PaceGlides): this many moments of the glide each get a point of the path.
constexpr int kPaceSteps = 24;
// Jumps this close together in the mix's time are one cut (the scene places its sources one by
// one, and a cut may take two frames: the camera placed, then turned).
constexpr double kCutSeconds = 0.1;

struct Spatial {
  bool is3D = false;
  int mode = AUDIO_3DMODE_NORMAL;
  float minDistance = 1.0f;
  float maxDistance = 0.0f;  // 0 or less: no limit
  int innerAngle = 360;
  int outerAngle = 360;
  int outsideVolume = 100;
  AudioVector position{0, 0, 0};
  AudioVector orientation{0, 0, 0};
  AudioVector velocity{0, 0, 0};
  bool positioned = false;  // given a position since the playback began
  bool dirty = true;
};

// Where OpenAL hears a source now, and where it is gliding to. Shared with the thread that
// advances glides on an output device, so it carries its own lock and outlives its source.
struct Glide {
  std::mutex mutex;
  ALuint source = 0;
  bool live = true;
  bool placed = false;  // holds a given position: later jumps glide
  double heard[3] = {0, 0, 0};
  double from[3] = {0, 0, 0};
  double to[3] = {0, 0, 0};
  // The distance model the level follows, as of the last position given.
  double minDistance = 1.0, maxDistance = FLT_MAX, rolloff = 1.0;
  double elapsed = 0.0, duration = 0.0;  // duration 0: not gliding
  // How far along the path (0 to 1) the glide is at each of kPaceSteps + 1 evenly spaced moments
  // (see PaceGlides), and the number of the cut that started it: one cut's glides share a pace.
  double pace[kPaceSteps + 1] = {};
  long cut = 0;
  // The mean square of the sound it plays, full scale 1: how much it weighs in the mix.
  double loudness = 1.0;
};

struct SampleSlot {
  bool live = false;
  ALuint buffer = 0;
  // What the buffer holds, so that a sample loaded again from the same sound (the scene loads its
  // bird recording three times, a river twice) shares the one buffer instead of a copy each.
  std::uint64_t pcmHash = 0;
  std::size_t pcmBytes = 0;
  double loudness = 1.0;  // mean square of its samples, full scale 1 (see Glide::loudness)
  ALenum format = 0;
  int sampleRate = 0;
  DWORD flags = 0;
  DWORD maxPlaybacks = 1;
  std::vector<std::size_t> channels;  // slots of its channels
};

struct ChannelSlot {
  bool live = false;
  ALuint source = 0;
  std::shared_ptr<Glide> glide;
  std::size_t sample = 0;
  DWORD flags = 0;
  bool pausedByStop = false;
  bool played = false;  // played since it was last handed out: free again once it stops
  // Started from the beginning of its sound, and neither given its loop flag nor mixed since: a
  // loop flag given now still counts as part of the start (see StartApartFromSharers).
  bool justStarted = false;
  Spatial spatial;
};

struct StreamSlot {
  std::mutex mutex;
  bool live = false;
  ALuint source = 0;
  ALuint buffers[kStreamBuffers] = {};
  std::vector<ALuint> idle;  // buffers not queued
  OggMemoryDecoder decoder;
  ALenum format = 0;
  DWORD flags = 0;
  bool wantPlaying = false;  // between ChannelPlay and the end (or StreamFree)
  bool paused = false;
  bool pausedByStop = false;
  bool decoderEnded = false;  // everything decoded and no loop to follow
  Spatial spatial;
  std::shared_ptr<Glide> glide;
  std::vector<std::int16_t> pcm;
};

struct Backend {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  int rate = 0;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  ALint resampler = -1;  // the best the device offers, -1 when it cannot be chosen
  int lastError = AUDIO_OK;
  int volume = 100;
  float distanceFactor = 1.0f;
  float rolloff = 1.0f;
  float doppler = 1.0f;
  bool factorsDirty = true;
  std::vector<SampleSlot> samples;
  std::vector<ChannelSlot> channels;
  std::mutex streamsMutex;  // guards the vector itself; each stream has its own lock
  std::vector<std::shared_ptr<StreamSlot>> streams;
  std::mutex glidesMutex;  // guards the vector; each glide has its own lock
  std::vector<std::shared_ptr<Glide>> glides;
  // The mix's time in microseconds (advanced with the glides, on the mixing thread of an output
  // device); the number of the latest cut and when it began; when the last glide begun ends; the
  // mix's time at the last pacing, and whether a glide has begun since.
  std::atomic<long long> mixMicros{0};
  long cuts = 0;
  long long cutMicros = -1000000000;
  long long glidesEndMicros = -1;
  long long pacedMicros = -1;
  bool paceWanted = false;
  std::thread feeder;
  std::mutex feederMutex;
  std::condition_variable feederWake;
  bool feederRun = false;

  // A process that ends without Free (a run closed by its window) still stops the stream thread
  // before it is destroyed; the thread only ever reads the stream table, which outlives it here.
  ~Backend() {
    {
      std::lock_guard<std::mutex> lock(feederMutex);
      feederRun = false;
    }
    feederWake.notify_all();
    if (feeder.joinable()) feeder.join();
  }
};

Backend g;
bool g_wantLoopback = false;

BOOL Succeed() {
  g.lastError = AUDIO_OK;
  return TRUE;
}

BOOL Fail(int code) {
  g.lastError = code;
  return FALSE;
}

bool Ready() {
  if (g.device != nullptr) return true;
  g.lastError = AUDIO_ERROR_NOT_INIT;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Glides: a source's heard position moving to a new one without a step in level or place.

std::shared_ptr<Glide> NewGlide(ALuint source) {
  auto glide = std::make_shared<Glide>();
  glide->source = source;
  std::lock_guard<std::mutex> lock(g.glidesMutex);
  g.glides.push_back(glide);
  return glide;
}

// Stops a glide touching its source; call before the source is deleted.
void EndGlide(const std::shared_ptr<Glide>& glide) {
  if (!glide) return;
  std::lock_guard<std::mutex> lock(glide->mutex);
  glide->live = false;
}

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The level OpenAL's clamped inverse-distance model gives at distance d, in decibels.
template <typename Path>
double DistanceDecibels(const Path& gl, double d) {
  d = std::min(std::max(d, gl.minDistance), gl.maxDistance);
  return -20.0 * std::log10((gl.minDistance + gl.rolloff * (d - gl.minDistance)) / gl.minDistance);
}

// The distance at which that model gives `decibels` (within the clamped range).
template <typename Path>
double DistanceAt(const Path& gl, double decibels) {
  if (gl.rolloff <= 0.0) return gl.minDistance;
  double ratio = std::pow(10.0, -decibels / 20.0);
  return std::min(gl.maxDistance, gl.minDistance + gl.minDistance * (ratio - 1.0) / gl.rolloff);
}

// The angle between two positions seen from the listener; 0 when either is at the listener.
double AngleBetween(const double a[3], const double b[3]) {
  double la = Length(a), lb = Length(b);
  if (la < 1e-6 || lb < 1e-6) return 0.0;
  double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
  return std::acos(std::min(1.0, std::max(-1.0, c)));
}

// The point a fraction s of the way from `from` to `to`: its direction turns evenly round the
// listener and its distance moves so that the level changes evenly in decibels. A straight line
// would carry a source past the listener's head, loud on the way.
template <typename Path>
void GlidePoint(const Path& gl, double s, double out[3]) {
  const double* a = gl.from;
  const double* b = gl.to;
  if (s >= 1.0) {
    for (int i = 0; i < 3; ++i) out[i] = b[i];
    return;
  }
  double la = Length(a), lb = Length(b);
  double ua[3], ub[3];
  for (int i = 0; i < 3; ++i) {
    ua[i] = la > 1e-6 ? a[i] / la : 0.0;
    ub[i] = lb > 1e-6 ? b[i] / lb : 0.0;
  }
  if (la <= 1e-6) std::copy(ub, ub + 3, ua);
  if (lb <= 1e-6) std::copy(ua, ua + 3, ub);
  double u[3];
  double angle = AngleBetween(ua, ub);
  if (angle < 1e-4) {
    std::copy(ua, ua + 3, u);
  } else if (angle > kPiRadians - 1e-3) {
    // Straight through the listener: turn round level with the head (round the front when the
    // source is straight above or below).
    double w[3] = {-ua[2], 0.0, ua[0]};
    double lw = Length(w);
    if (lw < 1e-6) {
      w[0] = 0.0;
      w[1] = 0.0;
      w[2] = -1.0;
      lw = 1.0;
    }
    for (int i = 0; i < 3; ++i)
      u[i] = std::cos(s * angle) * ua[i] + std::sin(s * angle) * w[i] / lw;
  } else {
    double wa = std::sin((1.0 - s) * angle) / std::sin(angle),
           wb = std::sin(s * angle) / std::sin(angle);
    for (int i = 0; i < 3; ++i) u[i] = wa * ua[i] + wb * ub[i];
  }
  double da = DistanceDecibels(gl, la), db = DistanceDecibels(gl, lb);
  double r = std::fabs(db - da) < 1e-9 ? la + (lb - la) * s : DistanceAt(gl, da + (db - da) * s);
  for (int i = 0; i < 3; ++i) out[i] = u[i] * r;
}

// Roughly how loud OpenAL's stereo mix makes a source in each channel, as amplitudes relative to
// the same source straight ahead, for a direction u (a unit vector in OpenAL's frame, +x to the
// right, -z ahead). Measured on the loopback device: turning to one side, the other channel falls
// ever faster and is silent from about 55 degrees on; behind, a source is 3.4 dB quieter than
// ahead. Only the pacing of glides uses it.
void PanAmplitudes(const double u[3], double* left, double* right) {
  const double body = 0.84 - 0.16 * u[2];
  *left = body * std::min(1.7, std::max(0.0, 1.0 - 1.25 * u[0]));
  *right = body * std::min(1.7, std::max(0.0, 1.0 + 1.25 * u[0]));
}

// Below this (relative to the source straight ahead at the same distance) a channel counts as
// silent: there the other sources are what it carries.
constexpr double kPaceFloorDecibels = -24.0;
// Every part of a path also costs as much as if the whole glide changed a level by this, so that a
// stretch over which no channel changes (a turn across the side, the far channel silent) still
// takes its share of time instead of being skipped.
constexpr double kPaceEvenDecibels = 2.0;

// The levels in decibels a source at p gives the left and right channels, by the distance model
// and PanAmplitudes.
template <typename Path>
void ChannelDecibels(const Path& gl, const double p[3], double out[2]) {
  const double length = Length(p);
  double left = 1.0, right = 1.0;
  if (length > 1e-6) {
    const double u[3] = {p[0] / length, p[1] / length, p[2] / length};
    PanAmplitudes(u, &left, &right);
  }
  const double floor = std::pow(10.0, kPaceFloorDecibels / 20.0);
  const double distance = DistanceDecibels(gl, length);
  out[0] = distance + 20.0 * std::log10(std::max(left, floor));
  out[1] = distance + 20.0 * std::log10(std::max(right, floor));
}

// What PaceGlides reads of a glide, taken under its lock.
struct GlideView {
  std::shared_ptr<Glide> glide;
  bool gliding;
  long cut;
  double from[3], to[3], heard[3];
  double minDistance, maxDistance, rolloff, loudness;
};

// Paces the glides of each cut. A source that turns across the listener changes the channel it
// leaves slowly at first and then ever faster (the pan law above), and the sources of one cut
// move together, one leaving a channel as another comes in: even steps along each path are
// uneven steps of the level a channel of the mix carries. So the glides of one cut share one
// pace, in which every moment moves them on by an equal change of the level of the channel of the
// mix that changes more, every other source heard where it is now. Run at Apply3D when a glide
// has begun, and once the mix has moved on while glides run, as the camera's flight moves their
// ends.
void PaceGlides() {
  const long long now = g.mixMicros.load();
  if (!g.paceWanted && (now == g.pacedMicros || now > g.glidesEndMicros)) return;
  g.paceWanted = false;
  g.pacedMicros = now;
  std::vector<std::shared_ptr<Glide>> glides;
  {
    std::lock_guard<std::mutex> lock(g.glidesMutex);
    glides = g.glides;
  }
  std::vector<GlideView> views;
  std::vector<long> cuts;
  for (const auto& glide : glides) {
    std::lock_guard<std::mutex> lock(glide->mutex);
    if (!glide->live || !glide->placed) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(glide->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) continue;  // silent: no part of the mix
    GlideView v{glide,
                glide->duration > 0.0,
                glide->cut,
                {},
                {},
                {},
                glide->minDistance,
                glide->maxDistance,
                glide->rolloff,
                glide->loudness};
    std::copy(glide->from, glide->from + 3, v.from);
    std::copy(glide->to, glide->to + 3, v.to);
    std::copy(glide->heard, glide->heard + 3, v.heard);
    views.push_back(v);
    if (v.gliding && std::find(cuts.begin(), cuts.end(), v.cut) == cuts.end())
      cuts.push_back(v.cut);
  }
  for (long cut : cuts) {
    double cost[kPaceSteps + 1] = {}, before[2] = {0, 0};
    for (int i = 0; i <= kPaceSteps; ++i) {
      const double s = static_cast<double>(i) / kPaceSteps;
      double power[2] = {1e-12, 1e-12}, p[3], level[2];
      for (const GlideView& v : views) {
        if (v.gliding && v.cut == cut) {
          GlidePoint(v, s, p);
        } else {
          std::copy(v.heard, v.heard + 3, p);
        }
        ChannelDecibels(v, p, level);
        for (int c = 0; c < 2; ++c) power[c] += v.loudness * std::pow(10.0, level[c] / 10.0);
      }
      const double now[2] = {10.0 * std::log10(power[0]), 10.0 * std::log10(power[1])};
      if (i > 0) {
        cost[i] = cost[i - 1] +
                  std::max(std::fabs(now[0] - before[0]), std::fabs(now[1] - before[1])) +
                  kPaceEvenDecibels / kPaceSteps;
      }
      before[0] = now[0];
      before[1] = now[1];
    }
    double pace[kPaceSteps + 1];
    int j = 0;
    for (int k = 0; k <= kPaceSteps; ++k) {
      const double wanted = cost[kPaceSteps] * k / kPaceSteps;
      while (j < kPaceSteps - 1 && cost[j + 1] < wanted) ++j;
      const double span = cost[j + 1] - cost[j];
      const double part =
          span > 0.0 ? std::min(1.0, std::max(0.0, (wanted - cost[j]) / span)) : 0.0;
      pace[k] = (j + part) / kPaceSteps;
    }
    pace[kPaceSteps] = 1.0;
    for (const GlideView& v : views) {
      if (!v.gliding || v.cut != cut) continue;
      std::lock_guard<std::mutex> lock(v.glide->mutex);
      std::copy(pace, pace + kPaceSteps + 1, v.glide->pace);
    }
  }
}

// How far along its path a glide is a fraction u of its time in.
double PacedFraction(const Glide& gl, double u) {
  if (u >= 1.0) return 1.0;
  const double at = std::max(0.0, u) * kPaceSteps;
  const int k = std::min(kPaceSteps - 1, static_cast<int>(at));
  return gl.pace[k] + (gl.pace[k + 1] - gl.pace[k]) * (at - k);
}

void HearAt(Glide& gl, const double p[3]) {
  std::copy(p, p + 3, gl.heard);
  alSource3f(gl.source, AL_POSITION, static_cast<float>(p[0]), static_cast<float>(p[1]),
             static_cast<float>(p[2]));
}

// Sends a source towards `target` (OpenAL's frame). The first position of a playback is taken at
// once; a jump glides from where the source is heard; a small move is followed at once, or, while
// a glide runs, becomes its new end.
void GlideTo(Glide& gl, const double target[3], const Spatial& s, bool firstPlace) {
  std::lock_guard<std::mutex> lock(gl.mutex);
  gl.minDistance = std::max(1e-3, static_cast<double>(s.minDistance));
  gl.maxDistance =
      s.maxDistance > 0.0f ? std::max(gl.minDistance, static_cast<double>(s.maxDistance)) : FLT_MAX;
  gl.rolloff = g.rolloff;
  // Until a playback is given a position it sits at the default one, which is no place to glide
  // from or to.
  if (firstPlace || !gl.placed || !s.positioned) {
    gl.placed = !firstPlace && s.positioned;
    gl.duration = 0.0;
    std::copy(target, target + 3, gl.to);
    HearAt(gl, target);
    return;
  }
  bool jump = std::fabs(DistanceDecibels(gl, Length(target)) -
                        DistanceDecibels(gl, Length(gl.to))) > kJumpDecibels ||
              AngleBetween(target, gl.to) > kJumpRadians;
  bool gliding = gl.duration > 0.0;
  std::copy(target, target + 3, gl.to);
  if (jump) {
    std::copy(gl.heard, gl.heard + 3, gl.from);
    gl.elapsed = 0.0;
    gl.duration = kGlideSeconds;
    const long long now = g.mixMicros.load();
    if (now - g.cutMicros > static_cast<long long>(kCutSeconds * 1e6)) ++g.cuts;
    g.cutMicros = now;
    g.glidesEndMicros = now + static_cast<long long>(kGlideSeconds * 1e6);
    gl.cut = g.cuts;
    g.paceWanted = true;
    // Even until PaceGlides, at the end of this Apply3D, paces it with the rest of its cut.
    for (int k = 0; k <= kPaceSteps; ++k) gl.pace[k] = static_cast<double>(k) / kPaceSteps;
  } else if (!gliding) {
    HearAt(gl, target);
  }
}

void AdvanceGlide(Glide& gl, double seconds) {
  std::lock_guard<std::mutex> lock(gl.mutex);
  if (!gl.live || gl.duration <= 0.0) return;
  gl.elapsed += seconds;
  double s = PacedFraction(gl, gl.elapsed / gl.duration);
  double p[3];
  GlidePoint(gl, s, p);
  HearAt(gl, p);
  if (s >= 1.0) gl.duration = 0.0;
}

// Moves every running glide on by `seconds` of the mix's time.
void AdvanceGlides(double seconds) {
  g.mixMicros += static_cast<long long>(seconds * 1e6);
  std::vector<std::shared_ptr<Glide>> glides;
  {
    std::lock_guard<std::mutex> lock(g.glidesMutex);
    glides = g.glides;
  }
  for (const auto& glide : glides) AdvanceGlide(*glide, seconds);
}

// ---------------------------------------------------------------------------------------------
// 3D state, pushed to a source at Apply3D (and when a channel is handed out).

void PushSpatial(Glide& glide, Spatial& s) {
  const ALuint source = glide.source;
  if (!s.is3D || s.mode == AUDIO_3DMODE_OFF) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    const double origin[3] = {0, 0, 0};
    GlideTo(glide, origin, s, true);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  } else {
    // The listener never leaves the origin, so both 3D modes place the source the same way.
    alSourcei(source, AL_SOURCE_RELATIVE, s.mode == AUDIO_3DMODE_RELATIVE ? AL_TRUE : AL_FALSE);
    alSource3f(source, AL_VELOCITY, s.velocity.x, s.velocity.y, -s.velocity.z);
    alSource3f(source, AL_DIRECTION, s.orientation.x, s.orientation.y, -s.orientation.z);
    alSourcef(source, AL_REFERENCE_DISTANCE, s.minDistance);
    alSourcef(source, AL_MAX_DISTANCE, s.maxDistance > 0.0f ? s.maxDistance : FLT_MAX);
    alSourcef(source, AL_ROLLOFF_FACTOR, g.rolloff);
    alSourcef(source, AL_CONE_INNER_ANGLE, static_cast<float>(s.innerAngle));
    alSourcef(source, AL_CONE_OUTER_ANGLE, static_cast<float>(s.outerAngle));
    alSourcef(source, AL_CONE_OUTER_GAIN, s.outsideVolume / 100.0f);
    const double target[3] = {s.position.x, s.position.y, -s.position.z};
    GlideTo(glide, target, s, false);
  }
  s.dirty = false;
}

// Every source resamples with the best filter OpenAL offers: the birdsong is 22050 Hz data
// played at the device's rate, and the plain linear default leaves audible images of its highs
// above 11 kHz.
void PrepareSource(ALuint source) {
  if (g.resampler >= 0) alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, g.resampler);
}

// ---------------------------------------------------------------------------------------------
// Streams: decoding into the buffer queue.

// Decodes one buffer's worth; at the end of the data a looping stream goes on from its start.
// Returns false when nothing was decoded.
bool FillBuffer(StreamSlot& s, ALuint buffer) {
  const int channels = s.decoder.Channels();
  s.pcm.resize(static_cast<std::size_t>(kStreamBufferFrames) * channels);
  long frames = 0;
  bool readSinceRewind = true;
  while (frames < kStreamBufferFrames && !s.decoderEnded) {
    long n = s.decoder.Read(s.pcm.data() + frames * channels, kStreamBufferFrames - frames);
    if (n > 0) {
      frames += n;
      readSinceRewind = true;
      continue;
    }
    // n == 0 is the end of the data, n < 0 a decoding failure: both end a stream that does not
    // loop. A looping stream that yields nothing between two rewinds is empty and ends too.
    if (n == 0 && (s.flags & AUDIO_SAMPLE_LOOP) && readSinceRewind && s.decoder.Rewind()) {
      readSinceRewind = false;
      continue;
    }
    s.decoderEnded = true;
  }
  if (frames == 0) return false;
  alBufferData(buffer, s.format, s.pcm.data(),
               static_cast<ALsizei>(frames * channels * sizeof(std::int16_t)), s.decoder.Rate());
  return true;
}

// Refills processed buffers and restarts a source that ran dry while data remained.
// Call with the stream's lock held.
void FeedStream(StreamSlot& s) {
  if (!s.live || !s.wantPlaying) return;
  ALint processed = 0;
  alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(s.source, 1, &buffer);
    s.idle.push_back(buffer);
  }
  while (!s.idle.empty() && !s.decoderEnded) {
    ALuint buffer = s.idle.back();
    if (!FillBuffer(s, buffer)) break;
    alSourceQueueBuffers(s.source, 1, &buffer);
    s.idle.pop_back();
  }
  ALint queued = 0, state = AL_STOPPED;
  alGetSourcei(s.source, AL_BUFFERS_QUEUED, &queued);
  alGetSourcei(s.source, AL_SOURCE_STATE, &state);
  if (queued == 0 && s.decoderEnded) {
    s.wantPlaying = false;  // played to its end
  } else if (state != AL_PLAYING && !s.paused && queued > 0) {
    alSourcePlay(s.source);  // ran dry: go on as soon as there is data again
  }
}

// Stops a stream's source and takes back all its buffers.
void ResetStreamQueue(StreamSlot& s) {
  alSourceStop(s.source);
  alSourcei(s.source, AL_BUFFER, 0);
  s.idle.assign(s.buffers, s.buffers + kStreamBuffers);
}

std::vector<std::shared_ptr<StreamSlot>> SnapshotStreams() {
  std::lock_guard<std::mutex> lock(g.streamsMutex);
  return g.streams;
}

void FeedAllStreams() {
  for (const auto& s : SnapshotStreams()) {
    std::lock_guard<std::mutex> lock(s->mutex);
    FeedStream(*s);
  }
}

// On an output device the mix runs in real time, so glides follow the wall clock here; on the
// loopback device they follow the frames rendered (RenderLoopbackAudio).
void FeederLoop() {
  std::unique_lock<std::mutex> lock(g.feederMutex);
  auto previous = std::chrono::steady_clock::now();
  while (g.feederRun) {
    lock.unlock();
    FeedAllStreams();
    if (!g.loopback) {
      auto now = std::chrono::steady_clock::now();
      AdvanceGlides(std::chrono::duration<double>(now - previous).count());
      previous = now;
    }
    lock.lock();
    g.feederWake.wait_for(lock, std::chrono::milliseconds(10), [] { return !g.feederRun; });
  }
}

std::shared_ptr<StreamSlot> StreamOf(DWORD handle) {
  std::lock_guard<std::mutex> lock(g.streamsMutex);
  std::size_t slot = 0;
  if (!SlotOf(handle, kStreamKind, g.streams.size(), &slot)) return nullptr;
  if (!g.streams[slot]->live) return nullptr;
  return g.streams[slot];
}

ChannelSlot* ChannelOf(DWORD handle) {
  std::size_t slot = 0;
  if (!SlotOf(handle, kChannelKind, g.channels.size(), &slot)) return nullptr;
  return g.channels[slot].live ? &g.channels[slot] : nullptr;
}

SampleSlot* SampleOf(DWORD handle) {
  std::size_t slot = 0;
  if (!SlotOf(handle, kSampleKind, g.samples.size(), &slot)) return nullptr;
  return g.samples[slot].live ? &g.samples[slot] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The table's functions.

BOOL AlInit(int device, DWORD frequency, DWORD flags, HWND, const void*) {
  if (g.device != nullptr) return Fail(AUDIO_ERROR_ALREADY);
  if (device != -1 && device != 1) return Fail(AUDIO_ERROR_DEVICE);
  if (frequency == 0) frequency = 44100;
  if (frequency < 8000 || frequency > 192000) return Fail(AUDIO_ERROR_ARGUMENT);
  (void)flags;  // every OpenAL device positions in 3D

  ALCdevice* dev = nullptr;
  std::vector<ALCint> attributes;
  if (g_wantLoopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return Fail(AUDIO_ERROR_DEVICE);
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    g.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !g.renderSamples) return Fail(AUDIO_ERROR_DEVICE);
    dev = open(nullptr);
    if (dev == nullptr) return Fail(AUDIO_ERROR_DEVICE);
    if (!supported(dev, static_cast<ALCsizei>(frequency), ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
      alcCloseDevice(dev);
      return Fail(AUDIO_ERROR_DEVICE);
    }
    // Plain stereo panning, so that what the tests measure is the mix and not a head model.
    attributes = {ALC_FORMAT_CHANNELS_SOFT,
                  ALC_STEREO_SOFT,
                  ALC_FORMAT_TYPE_SOFT,
                  ALC_SHORT_SOFT,
                  ALC_FREQUENCY,
                  static_cast<ALCint>(frequency),
                  ALC_HRTF_SOFT,
                  ALC_FALSE};
  } else {
    dev = alcOpenDevice(nullptr);
    if (dev == nullptr) {
      Diagnose(DiagnosticLevel::Warn, "no audio device could be opened; the run is silent");
      return Fail(AUDIO_ERROR_DEVICE);
    }
    attributes = {ALC_FREQUENCY, static_cast<ALCint>(frequency)};
  }
  // Every voice the context keeps carries gains and filters for each effect send it allows; the
  // mix uses no effects, and the library's two sends are otherwise paid for in every voice.
  attributes.insert(attributes.end(), {ALC_MAX_AUXILIARY_SENDS, 0, 0});
  ALCcontext* context = alcCreateContext(dev, attributes.data());
  if (context == nullptr || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(dev);
    return Fail(AUDIO_ERROR_DEVICE);
  }
  g.device = dev;
  g.context = context;
  g.loopback = g_wantLoopback;
  const ALCchar* deviceName = alcGetString(dev, ALC_DEVICE_SPECIFIER);
  Diagnose(DiagnosticLevel::Info, "audio device: %s at %lu Hz%s",
           deviceName ? deviceName : "(unnamed)", static_cast<unsigned long>(frequency),
           g_wantLoopback ? " (loopback, for a headless run)" : "");
  g.rate = static_cast<int>(frequency);
  g.volume = 100;
  g.distanceFactor = g.rolloff = g.doppler = 1.0f;
  g.factorsDirty = true;
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, 1.0f);
  g.resampler = -1;
  if (alIsExtensionPresent("AL_SOFT_source_resampler")) {
    ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    if (count > 0) g.resampler = count - 1;  // listed from the cheapest to the best
  }
  alListener3f(AL_POSITION, 0, 0, 0);
  {
    std::lock_guard<std::mutex> lock(g.feederMutex);
    g.feederRun = true;
  }
  g.feeder = std::thread(FeederLoop);
  return Succeed();
}

int AlErrorGetCode() { return g.lastError; }

BOOL AlStart() {
  if (!Ready()) return FALSE;
  for (ChannelSlot& c : g.channels) {
    if (c.live && c.pausedByStop) alSourcePlay(c.source);
    c.pausedByStop = false;
  }
  for (const auto& s : SnapshotStreams()) {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->live && s->pausedByStop) {
      s->paused = false;
      alSourcePlay(s->source);
    }
    s->pausedByStop = false;
  }
  return Succeed();
}

BOOL AlStop() {
  if (!Ready()) return FALSE;
  for (ChannelSlot& c : g.channels) {
    if (!c.live) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
      alSourcePause(c.source);
      c.pausedByStop = true;
    }
  }
  for (const auto& s : SnapshotStreams()) {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->live && s->wantPlaying && !s->paused) {
      alSourcePause(s->source);
      s->paused = true;
      s->pausedByStop = true;
    }
  }
  return Succeed();
}

int AlGetVolume() {
  if (!Ready()) return -1;
  Succeed();
  return g.volume;
}

BOOL AlSetVolume(DWORD volume) {
  if (!Ready()) return FALSE;
  if (volume > 100) return Fail(AUDIO_ERROR_ARGUMENT);
  g.volume = static_cast<int>(volume);
  alListenerf(AL_GAIN, g.volume / 100.0f);
  return Succeed();
}

BOOL AlSet3DFactors(float distance, float rolloff, float doppler) {
  if (!Ready()) return FALSE;
  if (distance > 0.0f) g.distanceFactor = distance;
  if (rolloff >= 0.0f) g.rolloff = rolloff;
  if (doppler >= 0.0f) g.doppler = doppler;
  g.factorsDirty = true;
  return Succeed();
}

void AlApply3D() {
  if (!Ready()) return;
  if (g.factorsDirty) {
    alDopplerFactor(g.doppler);
    alSpeedOfSound(kSpeedOfSound * g.distanceFactor);
    for (ChannelSlot& c : g.channels) c.spatial.dirty = true;
    for (const auto& s : SnapshotStreams()) {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->spatial.dirty = true;
    }
    g.factorsDirty = false;
  }
  for (ChannelSlot& c : g.channels) {
    c.justStarted = false;  // on an output device, mixing has gone on since
    if (c.live && c.spatial.dirty) PushSpatial(*c.glide, c.spatial);
  }
  for (const auto& s : SnapshotStreams()) {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->live && s->spatial.dirty) PushSpatial(*s->glide, s->spatial);
  }
  PaceGlides();
  Succeed();
}

// Deletes a buffer no live sample plays any more.
void DeleteBufferUnlessShared(ALuint buffer) {
  for (const SampleSlot& other : g.samples)
    if (other.live && other.buffer == buffer) return;
  alDeleteBuffers(1, &buffer);
}

HAUDIOSAMPLE AlSampleLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                          DWORD maxPlaybacks, DWORD flags) {
  if (!Ready()) return 0;
  // Everything the program plays is in memory; there is no file system path here.
  if (!fromMemory || file == nullptr) return Fail(AUDIO_ERROR_ARGUMENT), 0;
  RiffWaveInfo info{};
  if (!ParseRiffWave(static_cast<const std::uint8_t*>(file) + offset, length, &info)) {
    return Fail(AUDIO_ERROR_FORMAT), 0;
  }
  // OpenAL positions mono data only.
  if ((flags & AUDIO_SAMPLE_3D) && info.channels != 1) return Fail(AUDIO_ERROR_FORMAT), 0;
  ALenum format = info.channels == 1
                      ? (info.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                      : (info.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
  // Samples with the same bytes, length, format and rate share a buffer (a 64-bit match of
  // different sounds of the same length is not a practical risk).
  const std::uint64_t hash = HashPcm(info.samples, info.sampleBytes);
  ALuint buffer = 0;
  for (const SampleSlot& other : g.samples) {
    if (other.live && other.pcmHash == hash && other.pcmBytes == info.sampleBytes &&
        other.format == format && other.sampleRate == info.sampleRate) {
      buffer = other.buffer;
      break;
    }
  }
  if (buffer == 0) {
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format, info.samples, static_cast<ALsizei>(info.sampleBytes),
                 info.sampleRate);
    // The library holds its own copy now: a recording read from the executable's pages need not
    // keep them in memory as well.
    ReleaseFileBytes();
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      return Fail(AUDIO_ERROR_MEMORY), 0;
    }
  }
  SampleSlot slot;
  slot.live = true;
  slot.buffer = buffer;
  slot.pcmHash = hash;
  slot.pcmBytes = info.sampleBytes;
  slot.format = format;
  slot.sampleRate = info.sampleRate;
  slot.loudness = MeanSquareOfPcm(info.samples, info.sampleBytes, info.bitsPerSample);
  slot.flags = flags;
  slot.maxPlaybacks = maxPlaybacks == 0 ? 1 : maxPlaybacks;
  g.samples.push_back(std::move(slot));
  Succeed();
  return MakeHandle(kSampleKind, g.samples.size() - 1);
}

// Frames of sound in a sample's buffer.
std::size_t FramesOf(const SampleSlot& sample) {
  const std::size_t frameBytes = sample.format == AL_FORMAT_STEREO16 ? 4
                                 : sample.format == AL_FORMAT_MONO8  ? 1
                                                                     : 2;
  return sample.pcmBytes / frameBytes;
}

// The fraction of a sound by which each further playback looping it is moved on: the golden
// ratio's, so that however many there are, no two sit close together in the sound.
constexpr double kSharerSpread = 0.6180339887498949;

// Sources looping one sound from its start play it in unison (the scene's three birds share one
// recording, its two reaches of river another), which is heard as one sound echoed rather than as
// several. A looping playback that starts while other channels already loop the same buffer
// begins instead at a point of its own: the kth such playback k times kSharerSpread of the way
// round the sound. The same calls always give the same points.
void StartApartFromSharers(ChannelSlot& c) {
  const SampleSlot& sample = g.samples[c.sample];
  const std::size_t frames = FramesOf(sample);
  if (frames == 0) return;
  int others = 0;
  for (const ChannelSlot& other : g.channels) {
    if (&other == &c || !other.live || (other.flags & AUDIO_SAMPLE_LOOP) == 0) continue;
    if (g.samples[other.sample].buffer != sample.buffer) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(other.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) ++others;
  }
  if (others == 0) return;
  const double fraction = std::fmod(others * kSharerSpread, 1.0);
  ALint at = 0;
  alGetSourcei(c.source, AL_SAMPLE_OFFSET, &at);
  const std::size_t moved = static_cast<std::size_t>(std::max(0, at)) +
                            static_cast<std::size_t>(fraction * static_cast<double>(frames));
  alSourcei(c.source, AL_SAMPLE_OFFSET, static_cast<ALint>(moved % frames));
}

// Gives a channel fresh defaults for a new playback of its sample.
void PrepareChannel(ChannelSlot& c, const SampleSlot& sample) {
  alSourceStop(c.source);
  alSourcei(c.source, AL_BUFFER, static_cast<ALint>(sample.buffer));
  c.flags = sample.flags;
  alSourcei(c.source, AL_LOOPING, (sample.flags & AUDIO_SAMPLE_LOOP) ? AL_TRUE : AL_FALSE);
  c.spatial = Spatial{};
  c.spatial.is3D = (sample.flags & AUDIO_SAMPLE_3D) != 0;
  c.pausedByStop = false;
  c.played = false;
  c.justStarted = false;
  {
    std::lock_guard<std::mutex> lock(c.glide->mutex);
    c.glide->loudness = sample.loudness;
  }
  PushSpatial(*c.glide, c.spatial);
}

float DistanceOf(const ChannelSlot& c) {
  const AudioVector& p = c.spatial.position;
  return c.spatial.is3D ? p.x * p.x + p.y * p.y + p.z * p.z : 0.0f;
}

HAUDIOCHANNEL AlSampleGetChannel(HAUDIOSAMPLE handle, BOOL onlyNew) {
  if (!Ready()) return 0;
  SampleSlot* sample = SampleOf(handle);
  if (sample == nullptr) return Fail(AUDIO_ERROR_HANDLE), 0;
  // A channel of this sample that has played to its end is handed out again; one handed out
  // but not yet played still belongs to its taker.
  for (std::size_t slot : sample->channels) {
    ChannelSlot& c = g.channels[slot];
    ALint state = AL_STOPPED;
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    if (c.played && state == AL_STOPPED) {
      PrepareChannel(c, *sample);
      Succeed();
      return MakeHandle(kChannelKind, slot);
    }
  }
  if (sample->channels.size() < sample->maxPlaybacks) {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return Fail(AUDIO_ERROR_MEMORY), 0;
    PrepareSource(source);
    ChannelSlot c;
    c.live = true;
    c.source = source;
    c.glide = NewGlide(source);
    c.sample = static_cast<std::size_t>(sample - g.samples.data());
    g.channels.push_back(c);
    std::size_t slot = g.channels.size() - 1;
    sample->channels.push_back(slot);
    PrepareChannel(g.channels[slot], *sample);
    Succeed();
    return MakeHandle(kChannelKind, slot);
  }
  if (onlyNew || (sample->flags & AUDIO_SAMPLE_OVERRIDE) == 0)
    return Fail(AUDIO_ERROR_NO_CHANNEL), 0;
  std::size_t farthest = sample->channels.front();
  for (std::size_t slot : sample->channels) {
    if (DistanceOf(g.channels[slot]) > DistanceOf(g.channels[farthest])) farthest = slot;
  }
  PrepareChannel(g.channels[farthest], *sample);
  Succeed();
  return MakeHandle(kChannelKind, farthest);
}

BOOL AlSampleStop(HAUDIOSAMPLE handle) {
  if (!Ready()) return FALSE;
  SampleSlot* sample = SampleOf(handle);
  if (sample == nullptr) return Fail(AUDIO_ERROR_HANDLE);
  for (std::size_t slot : sample->channels) {
    alSourceStop(g.channels[slot].source);
    g.channels[slot].pausedByStop = false;
  }
  return Succeed();
}

BOOL AlSampleFree(HAUDIOSAMPLE handle) {
  if (!Ready()) return FALSE;
  SampleSlot* sample = SampleOf(handle);
  if (sample == nullptr) return Fail(AUDIO_ERROR_HANDLE);
  for (std::size_t slot : sample->channels) {
    ChannelSlot& c = g.channels[slot];
    alSourceStop(c.source);
    EndGlide(c.glide);
    alDeleteSources(1, &c.source);
    c.live = false;
  }
  sample->channels.clear();
  sample->live = false;
  DeleteBufferUnlessShared(sample->buffer);
  return Succeed();
}

HAUDIOSTREAM AlStreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                                DWORD flags) {
  if (!Ready()) return 0;
  if (!fromMemory || file == nullptr) return Fail(AUDIO_ERROR_ARGUMENT), 0;
  auto s = std::make_shared<StreamSlot>();
  if (!s->decoder.Open(static_cast<const std::uint8_t*>(file) + offset, length)) {
    return Fail(AUDIO_ERROR_FORMAT), 0;
  }
  if ((flags & AUDIO_SAMPLE_3D) && s->decoder.Channels() != 1) return Fail(AUDIO_ERROR_FORMAT), 0;
  alGetError();
  alGenSources(1, &s->source);
  alGenBuffers(kStreamBuffers, s->buffers);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(kStreamBuffers, s->buffers);
    alDeleteSources(1, &s->source);
    return Fail(AUDIO_ERROR_MEMORY), 0;
  }
  PrepareSource(s->source);
  s->glide = NewGlide(s->source);
  s->format = s->decoder.Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  s->flags = flags;
  s->idle.assign(s->buffers, s->buffers + kStreamBuffers);
  s->spatial.is3D = (flags & AUDIO_SAMPLE_3D) != 0;
  PushSpatial(*s->glide, s->spatial);
  s->live = true;
  std::lock_guard<std::mutex> lock(g.streamsMutex);
  g.streams.push_back(std::move(s));
  Succeed();
  return MakeHandle(kStreamKind, g.streams.size() - 1);
}

BOOL AlStreamFree(HAUDIOSTREAM handle) {
  if (!Ready()) return FALSE;
  std::shared_ptr<StreamSlot> s = StreamOf(handle);
  if (!s) return Fail(AUDIO_ERROR_HANDLE);
  std::lock_guard<std::mutex> lock(s->mutex);
  ResetStreamQueue(*s);
  EndGlide(s->glide);
  alDeleteSources(1, &s->source);
  alDeleteBuffers(kStreamBuffers, s->buffers);
  s->live = false;
  s->wantPlaying = false;
  return Succeed();
}

DWORD AlChannelIsActive(DWORD handle) {
  if (!Ready()) return AUDIO_ACTIVE_STOPPED;
  if (ChannelSlot* c = ChannelOf(handle)) {
    ALint state = AL_STOPPED;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    Succeed();
    if (state == AL_PLAYING) return AUDIO_ACTIVE_PLAYING;
    if (state == AL_PAUSED) return AUDIO_ACTIVE_PAUSED;
    return AUDIO_ACTIVE_STOPPED;
  }
  if (std::shared_ptr<StreamSlot> s = StreamOf(handle)) {
    std::lock_guard<std::mutex> lock(s->mutex);
    Succeed();
    if (!s->wantPlaying) return AUDIO_ACTIVE_STOPPED;
    if (s->paused) return AUDIO_ACTIVE_PAUSED;
    ALint state = AL_STOPPED, queued = 0, processed = 0;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    alGetSourcei(s->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(s->source, AL_BUFFERS_PROCESSED, &processed);
    if (state == AL_PLAYING) return AUDIO_ACTIVE_PLAYING;
    if (s->decoderEnded && processed == queued) return AUDIO_ACTIVE_STOPPED;
    return AUDIO_ACTIVE_STALLED;
  }
  Fail(AUDIO_ERROR_HANDLE);
  return AUDIO_ACTIVE_STOPPED;
}

BOOL AlChannelPlay(DWORD handle, BOOL restart) {
  if (!Ready()) return FALSE;
  if (ChannelSlot* c = ChannelOf(handle)) {
    ALint state = AL_STOPPED;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    if (restart) alSourceRewind(c->source);
    if (restart || state != AL_PLAYING) alSourcePlay(c->source);
    c->pausedByStop = false;
    c->played = true;
    // Playing a stopped source, like a restart, begins its sound again; a paused one goes on.
    c->justStarted = restart || state == AL_STOPPED || state == AL_INITIAL;
    if (c->justStarted && (c->flags & AUDIO_SAMPLE_LOOP)) {
      StartApartFromSharers(*c);
      c->justStarted = false;
    }
    return Succeed();
  }
  if (std::shared_ptr<StreamSlot> s = StreamOf(handle)) {
    std::lock_guard<std::mutex> lock(s->mutex);
    bool finished = !s->wantPlaying;
    if (restart || finished) {
      ResetStreamQueue(*s);
      if (!s->decoder.Rewind()) return Fail(AUDIO_ERROR_FORMAT);
      s->decoderEnded = false;
    }
    s->wantPlaying = true;
    s->paused = false;
    s->pausedByStop = false;
    FeedStream(*s);
    alSourcePlay(s->source);
    return Succeed();
  }
  return Fail(AUDIO_ERROR_HANDLE);
}

BOOL AlChannelSetFlags(DWORD handle, DWORD flags) {
  if (!Ready()) return FALSE;
  if (ChannelSlot* c = ChannelOf(handle)) {
    const bool loopStarts = (flags & AUDIO_SAMPLE_LOOP) && (c->flags & AUDIO_SAMPLE_LOOP) == 0;
    c->flags = (c->flags & ~AUDIO_SAMPLE_LOOP) | (flags & AUDIO_SAMPLE_LOOP);
    alSourcei(c->source, AL_LOOPING, (flags & AUDIO_SAMPLE_LOOP) ? AL_TRUE : AL_FALSE);
    // The sound manager plays a channel and then gives it its loop flag.
    if (loopStarts && c->justStarted) StartApartFromSharers(*c);
    c->justStarted = false;
    return Succeed();
  }
  if (std::shared_ptr<StreamSlot> s = StreamOf(handle)) {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->flags = (s->flags & ~AUDIO_SAMPLE_LOOP) | (flags & AUDIO_SAMPLE_LOOP);
    // A stream told to loop after its last data was decoded goes on from its start.
    if ((flags & AUDIO_SAMPLE_LOOP) && s->decoderEnded && s->wantPlaying && s->decoder.Rewind()) {
      s->decoderEnded = false;
    }
    return Succeed();
  }
  return Fail(AUDIO_ERROR_HANDLE);
}

// Runs f on the 3D state of a channel or stream; the stream's lock is held meanwhile.
template <typename F>
BOOL WithSpatial(DWORD handle, F f) {
  if (!Ready()) return FALSE;
  if (ChannelSlot* c = ChannelOf(handle)) {
    if (!c->spatial.is3D) return Fail(AUDIO_ERROR_NO_3D);
    f(c->spatial);
    c->spatial.dirty = true;
    return Succeed();
  }
  if (std::shared_ptr<StreamSlot> s = StreamOf(handle)) {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (!s->spatial.is3D) return Fail(AUDIO_ERROR_NO_3D);
    f(s->spatial);
    s->spatial.dirty = true;
    return Succeed();
  }
  return Fail(AUDIO_ERROR_HANDLE);
}

BOOL AlChannelSet3DAttributes(DWORD handle, int mode, float minDistance, float maxDistance,
                              int innerAngle, int outerAngle, int outsideVolume) {
  // Negative values leave a setting as it is.
  return WithSpatial(handle, [&](Spatial& s) {
    if (mode >= AUDIO_3DMODE_NORMAL && mode <= AUDIO_3DMODE_OFF) s.mode = mode;
    if (minDistance > 0.0f) s.minDistance = minDistance;
    if (maxDistance >= 0.0f) s.maxDistance = maxDistance;
    if (innerAngle >= 0) s.innerAngle = std::min(innerAngle, 360);
    if (outerAngle >= 0) s.outerAngle = std::min(outerAngle, 360);
    if (outsideVolume >= 0) s.outsideVolume = std::min(outsideVolume, 100);
  });
}

BOOL AlChannelSet3DPosition(DWORD handle, const AudioVector* position,
                            const AudioVector* orientation, const AudioVector* velocity) {
  return WithSpatial(handle, [&](Spatial& s) {
    if (position) {
      s.position = *position;
      s.positioned = true;
    }
    if (orientation) s.orientation = *orientation;
    if (velocity) s.velocity = *velocity;
  });
}

BOOL AlFree() {
  if (!Ready()) return FALSE;
  {
    std::lock_guard<std::mutex> lock(g.feederMutex);
    g.feederRun = false;
  }
  g.feederWake.notify_all();
  if (g.feeder.joinable()) g.feeder.join();
  for (const auto& s : SnapshotStreams()) {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (!s->live) continue;
    ResetStreamQueue(*s);
    EndGlide(s->glide);
    alDeleteSources(1, &s->source);
    alDeleteBuffers(kStreamBuffers, s->buffers);
    s->live = false;
  }
  for (ChannelSlot& c : g.channels) {
    if (!c.live) continue;
    EndGlide(c.glide);
    alDeleteSources(1, &c.source);
  }
  for (SampleSlot& sample : g.samples) {
    if (!sample.live) continue;
    sample.live = false;
    DeleteBufferUnlessShared(sample.buffer);
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(g.context);
  alcCloseDevice(g.device);
  {
    std::lock_guard<std::mutex> lock(g.streamsMutex);
    g.streams.clear();
  }
  {
    std::lock_guard<std::mutex> lock(g.glidesMutex);
    g.glides.clear();
  }
  g.samples.clear();
  g.channels.clear();
  g.device = nullptr;
  g.context = nullptr;
  g.loopback = false;
  g.rate = 0;
  g.renderSamples = nullptr;
  return Succeed();
}

const AudioEntryPoints kTable = {
    AlInit,
    AlErrorGetCode,
    AlStart,
    AlGetVolume,
    AlSetVolume,
    AlSet3DFactors,
    AlApply3D,
    AlSampleLoad,
    AlSampleGetChannel,
    AlSampleStop,
    AlSampleFree,
    AlStreamCreateFile,
    AlStreamFree,
    AlChannelIsActive,
    AlChannelPlay,
    AlChannelSetFlags,
    AlChannelSet3DAttributes,
    AlChannelSet3DPosition,
    AlStop,
    AlFree,
};

}  // namespace

const AudioEntryPoints& OpenAlAudioEntryPoints() { return kTable; }

void SetOpenAlLoopback(bool useLoopback) { g_wantLoopback = useLoopback; }

bool OpenAlLoopbackActive() { return g.device != nullptr && g.loopback; }

int OpenAlOutputRate() { return g.device != nullptr ? g.rate : 0; }

bool RenderLoopbackAudio(std::int16_t* out, int frames) {
  if (!OpenAlLoopbackActive() || out == nullptr || frames < 0) return false;
  // What is mixed has been heard: a later loop flag no longer moves a playback's start.
  for (ChannelSlot& c : g.channels) c.justStarted = false;
  while (frames > 0) {
    int n = std::min(frames, kLoopbackSliceFrames);
    FeedAllStreams();
    AdvanceGlides(static_cast<double>(n) / g.rate);
    g.renderSamples(g.device, out, n);
    out += static_cast<std::size_t>(n) * 2;
    frames -= n;
  }
  return true;
}

bool QueryOpenAlSource(DWORD handle, OpenAlSourceState* state) {
  if (g.device == nullptr || state == nullptr) return false;
  ALuint source = 0;
  if (ChannelSlot* c = ChannelOf(handle)) {
    source = c->source;
  } else if (std::shared_ptr<StreamSlot> s = StreamOf(handle)) {
    source = s->source;
  } else {
    return false;
  }
  ALint relative = 0, looping = 0;
  alGetSourcefv(source, AL_POSITION, state->position);
  alGetSourcef(source, AL_REFERENCE_DISTANCE, &state->referenceDistance);
  alGetSourcef(source, AL_MAX_DISTANCE, &state->maxDistance);
  alGetSourcef(source, AL_ROLLOFF_FACTOR, &state->rolloff);
  alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
  alGetSourcei(source, AL_LOOPING, &looping);
  state->relative = relative != 0;
  state->looping = looping != 0;
  return true;
}
