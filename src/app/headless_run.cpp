/*
 * Drives the saver offscreen through observers. RunHeadless sets up the host, points g_run at its
 * own local record, installs the observers and calls SaverMain, which returns when the run is
 * over. In between, a scene frame passes through OnHeadlessFrameStart, OnHeadlessPresent and
 * OnHeadlessFrame in that order: the first marks the frame as open, the second may save its
 * picture, the third times it, pulls its sound and asks for the end. A failed write only sets a
 * flag, which the next frame end acts on and the exit status reflects.
 */
#include "app/headless_run.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line_text.h"
#include "app/event_line_echo.h"
#include "app/frame_rate_report.h"
#include "math/percentile.h"
#include "platform/audio/openal/openal_audio.h"
#include "platform/os/diagnostics.h"
#include "platform/os/embedded_resources_host.h"
#include "platform/os/headless/headless_os_host.h"
#include "platform/os/headless/png_frame_writer.h"
#include "platform/os/headless/wav_file_writer.h"
#include "shell/saver_app.h"
#include "shell/saver_entry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Linux gives ru_maxrss in kilobytes, so one division by 1024 makes megabytes.
double PeakRssMb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The headless run's bookkeeping, reached from the frame observer.
struct HeadlessRun {
  Options options;
  Clock::time_point processStart;
  Clock::time_point firstFrame;
  Clock::time_point previousFrame;
  // Times between the ends of successive frames, so one entry fewer than the frames drawn.
  std::vector<double> frameMs;
  long frames = 0;
  WavFileWriter audio;
  // The part of a sample frame left over from earlier steps, carried on so that the sound does not
  // drift behind the virtual clock.
  double audioFramesOwed = 0.0;
  bool inSceneFrame = false;  // between a frame's start and its end
  long savedFrames = 0;
  int loadingPictures = 0;
  bool writeFailed = false;  // a picture or the sound could not be written: the run ends
  FrameRateReport frameRate;
};
// Set only while the observers are installed. OnHeadlessFrame uses it without a null test, so it
// must be set before them and cleared after them.
HeadlessRun* g_run = nullptr;

void ReportWriteFailure(HeadlessRun& run, const std::string& error) {
  std::fprintf(stderr, "quellorin: cannot write %s\n", error.c_str());
  run.writeFailed = true;
}

void PullAudio(HeadlessRun& run) {
  if (!run.audio.IsOpen() || !OpenAlLoopbackActive()) return;
  int rate = OpenAlOutputRate();
  if (rate <= 0) return;
  run.audioFramesOwed += static_cast<double>(rate) * run.options.stepMs / 1000.0;
  int frames = static_cast<int>(run.audioFramesOwed);
  if (frames <= 0) return;
  run.audioFramesOwed -= frames;
  // Two 16-bit samples for each sample frame, one per channel.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
  if (RenderLoopbackAudio(samples.data(), frames) &&
      !run.audio.Append(samples.data(), frames, rate))
    ReportWriteFailure(run, run.audio.error());
}

}  // namespace

void OnHeadlessPresent(const GlPresentedFrame& frame) {
  if (!g_run || g_run->options.outDir.empty() || g_run->writeFailed) return;
  HeadlessRun& run = *g_run;
  if (!run.inSceneFrame) {
    // Presents outside a scene frame count as loading pictures only until the first scene frame
    // has ended. The limit of 99 keeps the number in the name at two digits.
    if (run.frames > 0 || run.loadingPictures >= 99) return;
    std::vector<std::uint8_t> rgba = frame.ReadRgba();
    if (rgba.size() < static_cast<std::size_t>(frame.width) * frame.height * 4) return;
    char name[32];
    std::snprintf(name, sizeof(name), "/loading_%02d.png", ++run.loadingPictures);
    std::string error;
    if (!WritePngFrame(run.options.outDir + name, frame.width, frame.height, rgba.data(), &error))
      ReportWriteFailure(run, error);
    return;
  }
  // OnHeadlessFrame raises the count after the present, so the picture on its way is one further
  // on.
  long number = run.frames + 1;
  // With 300 frames and saveEvery at 120, frames 120, 240 and 300 are saved; with saveEvery at 0
  // only the last is, and the test for zero keeps the remainder from dividing by it.
  bool wanted = number == run.options.frames ||
                (run.options.saveEvery > 0 && number % run.options.saveEvery == 0);
  if (!wanted) return;
  std::vector<std::uint8_t> rgba = frame.ReadRgba();
  if (rgba.size() < static_cast<std::size_t>(frame.width) * frame.height * 4) return;
  std::string error;
  if (WritePngFrame(FramePngPath(run.options.outDir, number), frame.width, frame.height,
                    rgba.data(), &error))
    ++run.savedFrames;
  else
    ReportWriteFailure(run, error);
}

namespace {

// With --stage-times: each line the start-up logs, with the milliseconds since the process began,
// until the first scene frame starts.
void OnStageLogged(const char* line) {
  // The count rises at a frame's end, so lines logged during the first scene frame are still
  // printed.
  if (!g_run || g_run->frames > 0 || line[0] == '\0') return;
  std::printf("stage_ms=%.1f %s\n",
              std::chrono::duration<double, std::milli>(Clock::now() - g_run->processStart).count(),
              line);
}

// Every event log line: echoed among the diagnostics, and with --stage-times a timed stage.
void OnEventLogLine(const char* line) {
  EchoEventLogLine(line);
  if (g_run && g_run->options.stageTimes) OnStageLogged(line);
}

void OnHeadlessFrameStart(CSaverApp&) {
  if (g_run && g_run->options.stageTimes && g_run->frames == 0)
    OnStageLogged("First scene frame started");
  if (g_run) g_run->inSceneFrame = true;
}

// The count goes up before the limit is tested, so the end is requested at exactly options.frames.
// Sound is pulled before that test too, so a failed append ends the run at this frame and not one
// later.
void OnHeadlessFrame(CSaverApp& app) {
  HeadlessRun& run = *g_run;
  run.inSceneFrame = false;
  Clock::time_point now = Clock::now();
  if (run.frames == 0) {
    run.firstFrame = now;
  } else {
    run.frameMs.push_back(
        std::chrono::duration<double, std::milli>(now - run.previousFrame).count());
  }
  run.previousFrame = now;
  ++run.frames;
  run.frameRate.Frame();
  PullAudio(run);
  if (run.frames >= run.options.frames || run.writeFailed) app.RequestEnd();
}

}  // namespace

int RunHeadless(std::unique_ptr<SdlOsHost>& owner, const Options& options, const char* program,
                Clock::time_point processStart) {
  auto* headless = new HeadlessOsHost(options.stepMs);
  // The caller's pointer takes ownership at once, so the early returns below leak nothing; a host
  // from an earlier attempt is destroyed here.
  owner.reset(headless);
  HeadlessOsHost& host = *headless;
  if (!host.Start(kSaverWindowClass)) {
    std::fprintf(stderr, "quellorin: the offscreen video driver could not start\n");
    return 1;
  }
  host.SetDisplayDevices({OffscreenDisplay(options.width, options.height)});
  AddEmbeddedResources(host);
  host.SetCommandLine(CommandLineText(program, {"/s"}));
  host.SetSettingsOverrides(RunOverrides(options.hack, false));
  if (options.seedGiven) {
    // A repeatable run: the clock on screen starts at 10:00:00 and follows the virtual clock.
    host.StartAtRepeatableTime();
  }
  SetOsHost(&host);

  HeadlessRun run;
  run.options = options;
  run.processStart = processStart;
  // Opened before the saver starts, so a bad file name fails without drawing a frame.
  if (!options.audioOut.empty() && !run.audio.Open(options.audioOut.c_str())) {
    std::fprintf(stderr, "quellorin: cannot write %s\n", run.audio.error().c_str());
    return 1;
  }
  g_run = &run;
  SetFrameStartObserver(OnHeadlessFrameStart);
  SetFrameObserver(OnHeadlessFrame);
  SetEventLogObserver(OnEventLogLine);
  SetOpenAlLoopback(true);
  Diagnose(DiagnosticLevel::Info, "mode: headless, %dx%d, %ld frames %lu ms apart", options.width,
           options.height, options.frames, static_cast<unsigned long>(options.stepMs));

  SaverMain(reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr)));

  // The observers go before the local record they reach through g_run does.
  SetEventLogObserver(nullptr);
  SetFrameObserver(nullptr);
  SetFrameStartObserver(nullptr);
  if (!run.writeFailed && !run.audio.Close()) ReportWriteFailure(run, run.audio.error());
  g_run = nullptr;
  // Load time runs from the process start to the end of the first scene frame, so it includes
  // drawing that frame.
  double loadMs =
      run.frames > 0
          ? std::chrono::duration<double, std::milli>(run.firstFrame - processStart).count()
          : 0.0;
  std::printf("frames=%ld load_ms=%.1f frame_ms_p50=%.2f frame_ms_p99=%.2f peak_rss_mb=%.1f\n",
              run.frames, loadMs, Percentile(run.frameMs, 0.50), Percentile(run.frameMs, 0.99),
              PeakRssMb());
  std::fflush(stdout);
  return run.frames > 0 && !run.writeFailed ? 0 : 1;
}
