// Run: build/saver_soak [--size WxH] [--frames N] [--step MS] [--seed S]
// Runs Saver mode headless (SDL's offscreen driver, the GL back end, OpenAL's loopback device
// with its mix pulled every frame) on a virtual clock, and prints one line:
//   frames wall_ms_p50/p99  frame to frame, as the headless saver measures it
//          cpu_ms_p50/p99   the main thread's CPU time from a frame's start to its present,
//                           before the swap and glFinish: our update and render code, the state
//                           translation, and the GL driver's work on this thread (llvmpipe's
//                           rasterising runs on its own threads and is not in it)
//          gl_calls_per_frame, compiles_after_first_frame, links_after_first_frame
//          rss_mb_1 rss_mb_1000 rss_mb_5000 rss_mb_20000  VmRSS after those frames (-1: not
//                                            reached)
//          rss_mb_last peak_rss_mb           VmRSS after the last frame (the scene still
//                                            loaded), and the highest of VmHWM and every
//                                            hundredth frame's VmRSS (the kernel updates
//                                            VmHWM lazily)
//          heap_mb_1000 heap_mb_last         malloc'd bytes in use after frame 1000 and the last
//          anon_mb_last file_mb_last         of VmRSS after the last frame: the process's own
//                                            pages (RssAnon), and the pages mapped from files
//                                            (RssFile: the libraries and the executable), which
//                                            every other instance shares
//          compile_frames                   the frames after the first that compiled GLSL

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "math/percentile.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/openal/openal_audio.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/headless/headless_os_host.h"
#include "platform/os/process_memory.h"
#include "platform/os/sdl/sdl_window_map.h"
#include "scene/nature_saver.h"
#include "shell/saver_app.h"
#include "shell/saver_entry.h"
#include "support/headless_saver_host.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A "Vm...:   1234 kB" line of /proc/self/status in megabytes; -1 when it cannot be read.
// Bytes handed out by malloc and not yet freed, in megabytes: growth here is the program's own
// (or a library's) allocations, not the driver's mappings.
double HeapInUseMb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double StatusMb(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1.0;
  char line[256];
  double mb = -1.0;
  const std::size_t keyLength = std::strlen(key);
  while (std::fgets(line, sizeof(line), f)) {
    if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
      mb = std::atof(line + keyLength + 1) / 1024.0;
      break;
    }
  }
  std::fclose(f);
  return mb;
}

struct Soak {
  long wanted = 1200;
  DWORD stepMs = 33;
  long frames = 0;
  double cpuAtStart = 0.0;
  bool inFrame = false;
  Clock::time_point previous{};
  std::vector<double> wallMs, cpuMs;
  GlCounters afterFirst{};
  std::uint64_t callsAtStart = 0, callsInFrames = 0;
  std::uint64_t compilesSeen = 0;
  std::string compileFrames;  // the frames after the first that compiled a shader, as "n,n"

  double rss1 = -1.0, rss1000 = -1.0, rss5000 = -1.0, rss20000 = -1.0, rssEnd = -1.0, peak = 0.0;
  double heap1000 = -1.0, heapEnd = -1.0, anonEnd = -1.0, fileEnd = -1.0;
  double audioOwed = 0.0;
  std::vector<std::int16_t> audio;
};
Soak* g_soak = nullptr;

void OnFrameStart(CSaverApp&) {
  g_soak->inFrame = true;
  g_soak->callsAtStart = GlBackendCounters().glCalls;
  g_soak->cpuAtStart = ThreadCpuMs();
}

// Called inside Present before the swap and glFinish: the end of the frame's CPU side.
void OnPresented(const GlPresentedFrame&) {
  if (!g_soak || !g_soak->inFrame) return;
  g_soak->cpuMs.push_back(ThreadCpuMs() - g_soak->cpuAtStart);
}

void PullAudio(Soak& s) {
  if (!OpenAlLoopbackActive()) return;
  const int rate = OpenAlOutputRate();
  if (rate <= 0) return;
  s.audioOwed += static_cast<double>(rate) * s.stepMs / 1000.0;
  const int frames = static_cast<int>(s.audioOwed);
  if (frames <= 0) return;
  s.audioOwed -= frames;
  s.audio.resize(static_cast<std::size_t>(frames) * 2);
  RenderLoopbackAudio(s.audio.data(), frames);
}

void OnFrame(CSaverApp& app) {
  Soak& s = *g_soak;
  s.inFrame = false;
  const Clock::time_point now = Clock::now();
  if (s.frames > 0)
    s.wallMs.push_back(std::chrono::duration<double, std::milli>(now - s.previous).count());
  s.previous = now;
  ++s.frames;
  if (s.frames == 1) {
    s.afterFirst = GlBackendCounters();
    if (!s.cpuMs.empty()) s.cpuMs.clear();  // the first frame compiles and uploads: not typical
  } else {
    s.callsInFrames += GlBackendCounters().glCalls - s.callsAtStart;
    if (GlBackendCounters().glslCompiles != s.compilesSeen && s.compileFrames.size() < 200)
      s.compileFrames += (s.compileFrames.empty() ? "" : ",") + std::to_string(s.frames);
  }
  s.compilesSeen = GlBackendCounters().glslCompiles;
  if (s.frames == 1) s.rss1 = StatusMb("VmRSS");
  if (s.frames == 1000) {
    s.rss1000 = StatusMb("VmRSS");
    s.heap1000 = HeapInUseMb();
  }
  if (s.frames % 100 == 0) s.peak = std::max(s.peak, StatusMb("VmRSS"));
  if (s.frames == 5000) s.rss5000 = StatusMb("VmRSS");
  if (s.frames == 20000) s.rss20000 = StatusMb("VmRSS");
  if (s.frames >= s.wanted) {
    s.rssEnd = StatusMb("VmRSS");
    s.anonEnd = StatusMb("RssAnon");
    s.fileEnd = StatusMb("RssFile");
    s.heapEnd = HeapInUseMb();
  }
  PullAudio(s);
  if (s.frames >= s.wanted) app.RequestEnd();
}

}  // namespace

int main(int argc, char** argv) {
  ConfigureProcessMemory();  // as the program does
  int width = 640, height = 360;
  Soak soak;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--size") {
      if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2 || width < 16 || height < 16)
        return 2;
    } else if (arg == "--frames") {
      soak.wanted = std::max(2L, std::atol(argv[i + 1]));
    } else if (arg == "--step") {
      soak.stepMs = static_cast<DWORD>(std::max(0, std::atoi(argv[i + 1])));
    } else if (arg == "--seed") {
      SetFixedRandomSeed(static_cast<unsigned>(std::atol(argv[i + 1])));
    } else {
      std::fprintf(stderr, "usage: saver_soak [--size WxH] [--frames N] [--step MS] [--seed S]\n");
      return 2;
    }
  }
  InstallAudioBackend(&OpenAlAudioEntryPoints());
  auto application = std::make_unique<CNatureSaver>();
  GlBackendOptions gl;
  gl.headless = true;
  gl.vsync = false;
  gl.windowOf = SdlWindowOf;
  gl.presentObserver = OnPresented;
  SetDirect3DFactory([gl](UINT) { return CreateGlDirect3D(gl); });

  HeadlessOsHost host(soak.stepMs);
  if (!StartHeadlessSaverHost(host, width, height, "saver_soak /s")) {
    std::fprintf(stderr, "saver_soak: the offscreen video driver could not start\n");
    return 1;
  }
  SetOsHost(&host);
  g_soak = &soak;
  SetFrameStartObserver(OnFrameStart);
  SetFrameObserver(OnFrame);
  SetOpenAlLoopback(true);

  SaverMain(reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr)));

  SetFrameObserver(nullptr);
  SetFrameStartObserver(nullptr);
  g_soak = nullptr;
  const GlCounters& end = GlBackendCounters();
  const double framesAfterFirst = static_cast<double>(std::max(1L, soak.frames - 1));
  std::printf(
      "size=%dx%d frames=%ld wall_ms_p50=%.2f wall_ms_p99=%.2f cpu_ms_p50=%.3f cpu_ms_p99=%.3f "
      "gl_calls_per_frame=%.0f compiles_after_first_frame=%llu links_after_first_frame=%llu "
      "rss_mb_1=%.1f rss_mb_1000=%.1f rss_mb_5000=%.1f rss_mb_20000=%.1f rss_mb_last=%.1f "
      "peak_rss_mb=%.1f "
      "heap_mb_1000=%.2f heap_mb_last=%.2f anon_mb_last=%.1f file_mb_last=%.1f compile_frames=%s\n",
      width, height, soak.frames, Percentile(soak.wallMs, 0.50), Percentile(soak.wallMs, 0.99),
      Percentile(soak.cpuMs, 0.50), Percentile(soak.cpuMs, 0.99),
      static_cast<double>(soak.callsInFrames) / framesAfterFirst,
      static_cast<unsigned long long>(end.glslCompiles - soak.afterFirst.glslCompiles),
      static_cast<unsigned long long>(end.programLinks - soak.afterFirst.programLinks), soak.rss1,
      soak.rss1000, soak.rss5000, soak.rss20000, soak.rssEnd,
      std::max({soak.peak, soak.rssEnd, StatusMb("VmHWM")}), soak.heap1000, soak.heapEnd,
      soak.anonEnd, soak.fileEnd, soak.compileFrames.empty() ? "none" : soak.compileFrames.c_str());
  SetOsHost(nullptr);
  return soak.frames > 0 ? 0 : 1;
}
