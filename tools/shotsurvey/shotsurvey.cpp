// shotsurvey: plays the saver headless (the headless os host, the GL back end, the real scene and
// its camera director) on a virtual clock and reports every shot it shows.
//
//   shotsurvey --seed S --minutes M [--size WxH] [--out DIR]
//
// One line per shot: its number, kind (ride, watch, creature), track and creature entry, start
// and length in seconds of saver time, the camera's least clearance to any standing model's
// bounds and to the ground or water surface, for a creature shot the creature's mean share of
// the frame, the mean share of the frame that is sky, and the mean height of the horizon in the
// frame (0 top, 1 bottom). The last line sums the run up:
//   shots= creature_share= longest_creature_shot_s= min_clearance= min_subject_share=
//   frames_inside_models=
// creature_share is the creature shots' share of the screen time; min_subject_share the least
// mean creature share of any creature shot; frames_inside_models the frames whose camera stood
// inside a model's bounds or below the ground or water surface.
//
// Every frame is updated exactly as the frame loop does; the camera is measured in every frame
// the screen shows it (not while the cross-fade's captured old view still covers it entirely),
// the picture twice a second of saver time. Sky is what stays of the clear colour when the sky box
// is left out; the creature is every pixel that changes when it alone is left out. With --out,
// DIR/shot_NNN.png holds the middle picture of each shot and DIR/sheet.png all of them in order.

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/buffer_pool.h"
#include "gfx/overlay.h"
#include "gfx/texture_store.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/embedded_resources.h"
#include "platform/os/headless/headless_os_host.h"
#include "platform/os/headless/png_frame_writer.h"
#include "scene/device_matrix.h"
#include "scene/nature_saver.h"
#include "shell/saver_entry.h"
#include "shot_geometry.h"

namespace {

constexpr float kStepMs = 33.0f;
constexpr float kSampleEveryS = 0.5f;
constexpr float kInsideLimit = 0.0f;  // a clearance at or below this is inside

using Rgba = std::vector<std::uint8_t>;

struct ShotRecord {
  int number = 0;
  ShotEntry entry{};
  int track = -1;
  const char* kind = "ride";
  double startS = 0, lengthS = 0;
  float modelClearance = 1e9f, surfaceClearance = 1e9f;
  double creatureShareSum = 0, skyShareSum = 0, horizonSum = 0;
  int samples = 0;
  // Pictures spread evenly over the shot so far: when 32 are kept, every other one goes and
  // only every second sample after that is kept.
  std::vector<Rgba> pictures;
  int keepEvery = 1;
};

struct Options {
  unsigned seed = 1;
  double minutes = 10;
  int width = 320, height = 180;
  std::string out;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  bool seed = false, minutes = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    char* end = nullptr;
    if (arg == "--seed") {
      o->seed = static_cast<unsigned>(std::strtoul(v, &end, 10));
      seed = *end == '\0';
    } else if (arg == "--minutes") {
      o->minutes = std::strtod(v, &end);
      minutes = *end == '\0' && o->minutes > 0 && o->minutes <= 24 * 60;
    } else if (arg == "--size") {
      if (std::sscanf(v, "%dx%d", &o->width, &o->height) != 2 || o->width < 16 || o->height < 16 ||
          o->width > 4096 || o->height > 4096)
        return false;
    } else if (arg == "--out") {
      o->out = v;
    } else {
      return false;
    }
  }
  return seed && minutes;
}

// The pixels of `a` that `b` does not have, as a share of the frame: a pixel counts when any
// channel moved by more than the noise of a re-render.
double ChangedShare(const Rgba& a, const Rgba& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
    if (most > 10) ++changed;
  }
  return static_cast<double>(changed) / static_cast<double>(a.size() / 4);
}

// The clear colour (pure blue) left where no sky box was drawn; the sun's glow may tint it.
double ClearColourShare(const Rgba& a) {
  if (a.empty()) return 0;
  std::size_t sky = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4)
    if (std::abs(int(a[i]) - int(a[i + 1])) < 6 && a[i + 2] > a[i] + 120) ++sky;
  return static_cast<double>(sky) / static_cast<double>(a.size() / 4);
}

void WriteSheet(const std::string& path, const std::vector<ShotRecord>& shots, int w, int h) {
  const int columns = 4;
  const int gap = 4;
  const int count = static_cast<int>(shots.size());
  if (count == 0) return;
  const int rows = (count + columns - 1) / columns;
  const int sw = columns * (w + gap), sh = rows * (h + gap);
  Rgba sheet(static_cast<std::size_t>(sw) * sh * 4, 40);
  for (int s = 0; s < count; ++s) {
    if (shots[s].pictures.empty()) continue;
    const Rgba& p = shots[s].pictures[shots[s].pictures.size() / 2];
    const int ox = (s % columns) * (w + gap), oy = (s / columns) * (h + gap);
    for (int y = 0; y < h; ++y)
      std::memcpy(&sheet[(static_cast<std::size_t>(oy + y) * sw + ox) * 4],
                  &p[static_cast<std::size_t>(y) * w * 4], static_cast<std::size_t>(w) * 4);
  }
  WritePngFrame(path, static_cast<unsigned>(sw), static_cast<unsigned>(sh), sheet.data());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: shotsurvey --seed S --minutes M [--size WxH] [--out DIR]\n");
    return 2;
  }
  if (!options.out.empty()) ::mkdir(options.out.c_str(), 0755);

  HeadlessOsHost host(static_cast<DWORD>(kStepMs));
  if (!host.Start(kSaverWindowClass)) {
    std::fprintf(stderr, "shotsurvey: the offscreen video driver could not start\n");
    return 1;
  }
  std::size_t resourceCount = 0;
  const EmbeddedResource* table = EmbeddedResourceTable(&resourceCount);
  for (std::size_t i = 0; table && i < resourceCount; ++i)
    host.AddResource(table[i].type, table[i].id, table[i].data, table[i].size);
  SetOsHost(&host);

  Rgba presented;
  GlBackendOptions gl;
  gl.headless = true;
  gl.vsync = false;
  gl.windowOf = [](HWND) { return static_cast<SDL_Window*>(nullptr); };
  bool wantPixels = false;
  gl.presentObserver = [&](const GlPresentedFrame& frame) {
    if (wantPixels) presented = frame.ReadRgba();
  };
  IDirect3D8* d3d = CreateGlDirect3D(gl);
  if (!d3d) {
    std::fprintf(stderr, "shotsurvey: no OpenGL 3.3 core context\n");
    return 1;
  }
  auto saver = std::make_unique<CNatureSaver>();
  saver->SetDefaults();
  saver->settings = kDefaultSettings;
  saver->settings.ShowFPS = FALSE;
  saver->settings.ShowTime = FALSE;
  saver->settings.Music = FALSE;
  saver->settings.SFX = FALSE;
  saver->deviceList.d3d = d3d;
  D3DPRESENT_PARAMETERS& pp = saver->presentParameters;
  pp.BackBufferWidth = static_cast<UINT>(options.width);
  pp.BackBufferHeight = static_cast<UINT>(options.height);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                               &device)) ||
      !device) {
    std::fprintf(stderr, "shotsurvey: no device\n");
    return 1;
  }
  saver->device = device;
  saver->bufferPool.AttachDevice(device);
  saver->textureStore.InitTextureStore(d3d, device, pp.BackBufferFormat, nullptr);
  saver->SetDeviceStates(device);
  SetFixedRandomSeed(options.seed);
  LoadDigitTextures(*saver, device);
  if (saver->LoadScene(device) != 0 || saver->director.playlist.count <= 0) {
    std::fprintf(stderr, "shotsurvey: the scene did not load\n");
    return 1;
  }
  saver->FinishLoading(device);
  const SceneObstacles obstacles = CollectObstacles(*saver);
  const float cotHalfFov = DeviceTransform(device, D3DTS_PROJECTION).m[1][1];

  const long frames = static_cast<long>(options.minutes * 60000.0 / kStepMs);
  const long sampleEvery = std::max(1L, static_cast<long>(kSampleEveryS * 1000.0f / kStepMs));
  std::vector<ShotRecord> shots;
  auto beginShot = [&](double startS) {
    ShotRecord r;
    r.number = static_cast<int>(shots.size()) + 1;
    r.entry = saver->director.playlist.entries[saver->director.playlist.position];
    r.startS = startS;
    if (r.entry.kind == CreatureShot) {
      r.kind = "creature";
      r.track = saver->map.entries[r.entry.index].track;
    } else {
      r.track = r.entry.index;
      r.kind = saver->follower.tracks[r.track].fixedCamera ? "watch" : "ride";
    }
    shots.push_back(std::move(r));
  };
  beginShot(0);
  long framesInside = 0;
  int lastPosition = saver->director.playlist.position;
  ShotEntry lastEntry = saver->director.playlist.entries[lastPosition];
  auto render = [&]() {
    wantPixels = true;
    presented.clear();
    saver->RenderFrame(device);
    wantPixels = false;
    return presented;
  };

  for (long frame = 0; frame < frames; ++frame) {
    host.Sleep(static_cast<DWORD>(kStepMs));
    saver->UpdateFrame(device, kStepMs);
    const double nowS = (frame + 1) * kStepMs / 1000.0;
    const ShotPlaylist& list = saver->director.playlist;
    const ShotEntry entry = list.entries[list.position];
    if (list.position != lastPosition || entry.kind != lastEntry.kind ||
        entry.index != lastEntry.index) {
      shots.back().lengthS = nowS - shots.back().startS;
      beginShot(nowS);
      lastPosition = list.position;
      lastEntry = entry;
    }
    ShotRecord& shot = shots.back();
    // While the captured old view still covers the screen entirely, the new shot's camera is
    // not seen (in the frame a creature shot starts, the view stands at the creature's track
    // for a moment).
    if (saver->shotFade.alpha < 255.0f) {
      const Vec3 eye = saver->director.view.eye;
      const float models = ModelClearance(obstacles, eye),
                  surface = SurfaceClearance(obstacles, eye);
      shot.modelClearance = std::min(shot.modelClearance, models);
      shot.surfaceClearance = std::min(shot.surfaceClearance, surface);
      if (models <= kInsideLimit || surface <= kInsideLimit) ++framesInside;
    }

    if (frame % sampleEvery != 0) continue;
    // Measured without the cross-fade, so each picture is the shot itself.
    const float fade = saver->shotFade.alpha;
    saver->shotFade.alpha = 0.0f;
    Rgba picture = render();
    const int sets = saver->skyBox.setCount;
    saver->skyBox.setCount = 0;
    const double sky = ClearColourShare(render());
    saver->skyBox.setCount = sets;
    double creature = 0;
    if (shot.entry.kind == CreatureShot) {
      MapEntry& watched = saver->map.entries[shot.entry.index];
      const bool moving = watched.moving;
      watched.moving = false;
      creature = ChangedShare(picture, render());
      watched.moving = moving;
    }
    saver->shotFade.alpha = fade;
    shot.skyShareSum += sky;
    shot.creatureShareSum += creature;
    shot.horizonSum += 0.5 + 0.5 * std::tan(saver->director.view.pitch * 0.017453292f) * cotHalfFov;
    ++shot.samples;
    if (!options.out.empty() && !picture.empty() && (shot.samples - 1) % shot.keepEvery == 0) {
      shot.pictures.push_back(std::move(picture));
      if (shot.pictures.size() >= 32) {
        for (std::size_t k = 1; k < shot.pictures.size() / 2 + 1 && 2 * k < shot.pictures.size();
             ++k)
          shot.pictures[k] = std::move(shot.pictures[2 * k]);
        shot.pictures.resize(shot.pictures.size() / 2);
        shot.keepEvery *= 2;
      }
    }
  }
  shots.back().lengthS = frames * kStepMs / 1000.0 - shots.back().startS;

  double creatureTime = 0, longestCreature = 0, minSubject = 1, minClearance = 1e9, total = 0;
  int creatureShots = 0;
  for (ShotRecord& s : shots) {
    const double n = std::max(1, s.samples);
    const double share = s.creatureShareSum / n;
    total += s.lengthS;
    minClearance = std::min({minClearance, static_cast<double>(s.modelClearance),
                             static_cast<double>(s.surfaceClearance)});
    char creatureText[48] = "";
    if (s.entry.kind == CreatureShot) {
      ++creatureShots;
      creatureTime += s.lengthS;
      longestCreature = std::max(longestCreature, s.lengthS);
      minSubject = std::min(minSubject, share);
      std::snprintf(creatureText, sizeof creatureText, " creature=%d subject_share=%.4f",
                    s.entry.index, share);
    }
    std::printf(
        "shot=%d kind=%s track=%d%s start_s=%.1f length_s=%.1f clear_models=%.2f "
        "clear_surface=%.2f "
        "sky_share=%.3f horizon=%.2f\n",
        s.number, s.kind, s.track, creatureText, s.startS, s.lengthS, s.modelClearance,
        s.surfaceClearance, s.skyShareSum / n, s.horizonSum / n);
    if (!options.out.empty() && !s.pictures.empty()) {
      char name[64];
      std::snprintf(name, sizeof name, "/shot_%03d.png", s.number);
      WritePngFrame(options.out + name, static_cast<unsigned>(options.width),
                    static_cast<unsigned>(options.height),
                    s.pictures[s.pictures.size() / 2].data());
    }
  }
  if (!options.out.empty())
    WriteSheet(options.out + "/sheet.png", shots, options.width, options.height);
  std::printf(
      "shots=%zu creature_share=%.3f longest_creature_shot_s=%.1f min_clearance=%.2f "
      "min_subject_share=%.4f "
      "frames_inside_models=%ld\n",
      shots.size(), total > 0 ? creatureTime / total : 0.0, longestCreature, minClearance,
      creatureShots ? minSubject : 0.0, framesInside);
  std::fflush(stdout);
  // The scene's threads and the GL context go with the process, as the headless saver leaves them.
  std::_Exit(0);
}
