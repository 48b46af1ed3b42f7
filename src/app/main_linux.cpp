// The Linux entry point: chooses the os host (SDL on a display, or headless), installs the real
// back ends and the embedded resources, builds the command line text and hands over to the
// saver's own start-up. With --headless it runs Saver mode on a virtual clock for a fixed number
// of frames and prints one line of measurements. With a screensaver daemon's options (-root,
// -window-id ID, -window) it runs the scene live in that window, with the setting options laid
// over the stored settings for the run, until a signal ends it through Shutdown.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/audio/openal/audio_library_noise.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/d3d8/gl/software_rasteriser_threads.h"
#include "platform/audio/openal/openal_audio.h"
#include "platform/os/diagnostics.h"
#include "platform/os/embedded_resources.h"
#include "platform/os/headless/headless_os_host.h"
#include "platform/os/process_memory.h"
#include "platform/os/sdl/hack_run.h"
#include "platform/os/sdl/program_usage.h"
#include "platform/os/sdl/sdl_os_host.h"
#include "platform/os/headless/png_frame_writer.h"
#include "platform/os/headless/wav_file_writer.h"
#include "platform/os/sdl/sdl_window_map.h"
#include "app/gtk_dialog_runner.h"
#include "quellorin_version.h"
#include "scene/nature_saver.h"
#include "shell/command_line.h"
#include "log/event_log.h"
#include "shell/saver_app.h"
#include "shell/saver_entry.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  bool help = false;     // --help: print the usage and end
  bool version = false;  // --version: print the version and end
  bool verbose = false;  // --verbose: diagnostics on stderr, sound libraries' messages too
  bool headless = false;
  int width = 800;
  int height = 600;
  long frames = 300;
  DWORD stepMs = 33;
  bool seedGiven = false;
  unsigned seed = 0;
  long saveEvery = 0;
  std::string outDir;
  std::string audioOut;
  bool stageTimes = false;  // --stage-times: a line per start-up stage with its time
  float renderScale = 0.0f;  // --render-scale F: the scene's fixed scale; 0: the back end's choice
  bool noDiscard = false;    // --no-discard: every fragment blends (to compare pictures and costs)
  std::vector<std::string> saverArguments;  // everything that is not ours
  HackOptions hack;  // the screensaver daemon's conventions, read from saverArguments
};

// A signal asked for the end: the run ends as a key would end it (Shutdown), or, in a mode
// that no key ends, the message loop is told to quit.
void EndRunOnSignal() {
  CSaverApp* app = TheSaverApp();
  if (!app || !app->RequestEnd()) PostQuitMessage(0);
}

// The stored settings are overridden for this run unless it is the configuration dialog's (whose
// OK would store them) or the password change.
bool OverridesApply(const std::string& commandLine) {
  HWND ignored = nullptr;
  RunMode mode = ParseCommandLine(commandLine.c_str(), &ignored);
  return mode != RunMode::Configure && mode != RunMode::ChangePassword;
}

bool ParseNumber(const char* text, long low, long high, long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end || value < low || value > high) return false;
  *out = value;
  return true;
}

// Reads WxH: two whole numbers from 16 to 16384 joined by an x, nothing before or after.
bool ParseSize(const char* text, int* width, int* height) {
  if (!text) return false;
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  long w = 0, h = 0;
  if (!ParseNumber(std::string(text, x).c_str(), 16, 16384, &w) || !ParseNumber(x + 1, 16, 16384, &h))
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// Reads the command line into *options. False with the reason in *error for an option that
// cannot be read. --help and --version end the reading: nothing after them matters.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-help") {
      options->help = true;
      return true;
    }
    if (arg == "--version" || arg == "-version") {
      options->version = true;
      return true;
    }
    if (arg == "--verbose" || arg == "-verbose") {
      options->verbose = true;
      continue;
    }
    auto value = [&](const char** out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    const char* text = nullptr;
    long number = 0;
    auto refuse = [&](const char* wanted) {
      *error = arg + " needs " + wanted + (text ? std::string(", not \"") + text + "\"" : std::string());
      return false;
    };
    if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--size") {
      if (!value(&text) || !ParseSize(text, &options->width, &options->height))
        return refuse("a size WxH, each from 16 to 16384");
    } else if (arg == "--frames") {
      if (!value(&text) || !ParseNumber(text, 1, 100000000, &options->frames))
        return refuse("a number of frames from 1 to 100000000");
    } else if (arg == "--step") {
      if (!value(&text) || !ParseNumber(text, 0, 60000, &number))
        return refuse("milliseconds from 0 to 60000");
      options->stepMs = static_cast<DWORD>(number);
    } else if (arg == "--seed") {
      if (!value(&text) || !ParseNumber(text, 0, 0x7FFFFFFF, &number))
        return refuse("a seed from 0 to 2147483647");
      options->seedGiven = true;
      options->seed = static_cast<unsigned>(number);
    } else if (arg == "--save-every") {
      if (!value(&text) || !ParseNumber(text, 1, 100000000, &options->saveEvery))
        return refuse("a frame count from 1 to 100000000");
    } else if (arg == "--out") {
      if (!value(&text)) return refuse("a folder");
      options->outDir = text;
    } else if (arg == "--audio-out") {
      if (!value(&text)) return refuse("a WAV file name");
      options->audioOut = text;
    } else if (arg == "--stage-times") {
      options->stageTimes = true;
    } else if (arg == "--no-discard") {
      options->noDiscard = true;
    } else if (arg == "--render-scale") {
      float scale = 0.0f;
      char tail = 0;
      if (!value(&text) || std::sscanf(text, "%f%c", &scale, &tail) != 1 || !(scale >= 0.5f) ||
          scale > 1.0f)
        return refuse("a scale from 0.5 to 1");
      options->renderScale = scale;
    } else {
      options->saverArguments.push_back(arg);
    }
  }
  return ParseHackOptions(options->saverArguments, &options->hack, error);
}

// The diagnostics level: QUELLORIN_LOG's, raised to info by --verbose.
void ChooseDiagnosticLevel(bool verbose) {
  DiagnosticLevel level = DiagnosticLevel::Quiet;
  const char* wanted = std::getenv("QUELLORIN_LOG");
  if (wanted && *wanted && !ParseDiagnosticLevel(wanted, &level))
    std::fprintf(stderr, "quellorin: QUELLORIN_LOG=%s is none of debug, info, warn; ignored\n", wanted);
  if (verbose && level < DiagnosticLevel::Info) level = DiagnosticLevel::Info;
  SetDiagnosticLevel(level);
}

// Once a minute of wall-clock time, the frames drawn in it.
class FrameRateReport {
 public:
  void Frame() {
    Clock::time_point now = Clock::now();
    if (frames_++ == 0) {
      since_ = now;
      return;
    }
    double seconds = std::chrono::duration<double>(now - since_).count();
    if (seconds < 60.0) return;
    Diagnose(DiagnosticLevel::Info, "frame rate: %.1f fps over the last %.0f s",
             static_cast<double>(frames_ - 1) / seconds, seconds);
    frames_ = 1;
    since_ = now;
  }

 private:
  long frames_ = 0;
  Clock::time_point since_;
};
FrameRateReport g_frameRate;

void OnDisplayFrame(CSaverApp&) { g_frameRate.Frame(); }

const char* RunModeName(RunMode mode) {
  switch (mode) {
    case RunMode::Configure: return "the configuration dialog";
    case RunMode::Preview: return "a preview inside the host's window";
    case RunMode::Saver: return "full screen";
    case RunMode::Test: return "a test window";
    case RunMode::ChangePassword: return "the password change";
  }
  return "unknown";
}

const char* HackTargetName(HackTarget target) {
  switch (target) {
    case HackTarget::Root: return "the daemon's window (-root)";
    case HackTarget::GivenWindow: return "a given window (-window-id)";
    default: return "a window of its own";
  }
}

// The command line as the saver reads it: the program name (quoted when it holds a space), then
// the remaining arguments separated by spaces.
std::string CommandLineText(const char* program, const std::vector<std::string>& arguments) {
  std::string text = program ? program : "quellorin";
  if (text.find(' ') != std::string::npos) text = "\"" + text + "\"";
  for (const std::string& arg : arguments) text += " " + arg;
  return text;
}

void AddEmbeddedResources(BasicOsHost& host) {
  std::size_t count = 0;
  const EmbeddedResource* table = EmbeddedResourceTable(&count);
  for (std::size_t i = 0; table && i < count; ++i) {
    host.AddResource(table[i].type, table[i].id, table[i].data, table[i].size);
    // Linked into the executable's read-only data: read once by loading, then left to the file.
    AddReleasableFileBytes(table[i].data, table[i].size);
  }
}

// The --out folder, made when missing; a clear message when it cannot be written to.
bool MakeOutputFolder(const std::string& folder) {
  int failure = ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST ? 0 : errno;
  struct stat info{};
  if (!failure && (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
    failure = ENOTDIR;
  if (!failure) return true;
  std::fprintf(stderr, "quellorin: cannot write to %s: %s\n", folder.c_str(), std::strerror(failure));
  return false;
}

double PeakRssMb() {
  struct rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The headless run's bookkeeping, reached from the frame observer.
struct HeadlessRun {
  Options options;
  Clock::time_point processStart;
  Clock::time_point firstFrame;
  Clock::time_point previousFrame;
  std::vector<double> frameMs;
  long frames = 0;
  WavFileWriter audio;
  double audioFramesOwed = 0.0;
  bool inSceneFrame = false;  // between a frame's start and its end
  long savedFrames = 0;
  int loadingPictures = 0;
  bool writeFailed = false;  // a picture or the sound could not be written: the run ends
};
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
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
  if (RenderLoopbackAudio(samples.data(), frames) && !run.audio.Append(samples.data(), frames, rate))
    ReportWriteFailure(run, run.audio.error());
}

// The frame being presented is the (frames + 1)-th; every K-th one and the last are saved.
// Presents before the first scene frame (the loading screen) are kept as DIR/loading_NN.png.
void OnPresented(const GlPresentedFrame& frame) {
  if (!g_run || g_run->options.outDir.empty() || g_run->writeFailed) return;
  HeadlessRun& run = *g_run;
  if (!run.inSceneFrame) {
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
  long number = run.frames + 1;
  bool wanted = number == run.options.frames ||
                (run.options.saveEvery > 0 && number % run.options.saveEvery == 0);
  if (!wanted) return;
  std::vector<std::uint8_t> rgba = frame.ReadRgba();
  if (rgba.size() < static_cast<std::size_t>(frame.width) * frame.height * 4) return;
  std::string error;
  if (WritePngFrame(FramePngPath(run.options.outDir, number), frame.width, frame.height, rgba.data(), &error))
    ++run.savedFrames;
  else
    ReportWriteFailure(run, error);
}

// With --stage-times: each line the start-up logs, with the milliseconds since the process began,
// until the first scene frame starts.
void OnStageLogged(const char* line) {
  if (!g_run || g_run->frames > 0 || line[0] == '\0') return;
  std::printf("stage_ms=%.1f %s\n",
              std::chrono::duration<double, std::milli>(Clock::now() - g_run->processStart).count(), line);
}

// Every event log line, whether or not its file is written: at the debug level of the
// diagnostics, and with --stage-times as a timed stage.
void OnEventLogLine(const char* line) {
  if (line[0] != '\0' && DiagnosticWanted(DiagnosticLevel::Debug)) {
    // The log's lines are code page 1251 (one starts with a Cyrillic letter); a terminal reads
    // UTF-8. Letters become theirs, any other byte above 127 a question mark.
    std::string text;
    for (const char* c = line; *c; ++c) {
      unsigned char byte = static_cast<unsigned char>(*c);
      if (byte < 0x80) {
        text += *c;
      } else if (byte >= 0xC0) {
        unsigned code = 0x410u + (byte - 0xC0u);
        text += static_cast<char>(0xC0u | (code >> 6));
        text += static_cast<char>(0x80u | (code & 0x3Fu));
      } else {
        text += '?';
      }
    }
    Diagnose(DiagnosticLevel::Debug, "event: %s", text.c_str());
  }
  if (g_run && g_run->options.stageTimes) OnStageLogged(line);
}

void OnHeadlessFrameStart(CSaverApp&) {
  if (g_run && g_run->options.stageTimes && g_run->frames == 0) OnStageLogged("First scene frame started");
  if (g_run) g_run->inSceneFrame = true;
}

void OnHeadlessFrame(CSaverApp& app) {
  HeadlessRun& run = *g_run;
  run.inSceneFrame = false;
  Clock::time_point now = Clock::now();
  if (run.frames == 0) {
    run.firstFrame = now;
  } else {
    run.frameMs.push_back(std::chrono::duration<double, std::milli>(now - run.previousFrame).count());
  }
  run.previousFrame = now;
  ++run.frames;
  g_frameRate.Frame();
  PullAudio(run);
  if (run.frames >= run.options.frames || run.writeFailed) app.RequestEnd();
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// The host is the caller's: it outlives the application object, whose members may still call
// the os layer when they go away.
int RunHeadless(std::unique_ptr<SdlOsHost>& owner, const Options& options, const char* program,
                Clock::time_point processStart) {
  auto* headless = new HeadlessOsHost(options.stepMs);
  owner.reset(headless);
  HeadlessOsHost& host = *headless;
  if (!host.Start(kSaverWindowClass)) {
    std::fprintf(stderr, "quellorin: the offscreen video driver could not start\n");
    return 1;
  }
  DisplayDevice display;
  display.name = "\\\\.\\DISPLAY1";
  display.description = "Offscreen";
  display.stateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  display.bounds = RECT{0, 0, options.width, options.height};
  host.SetDisplayDevices({display});
  AddEmbeddedResources(host);
  host.SetCommandLine(CommandLineText(program, {"/s"}));
  host.SetSettingsOverrides(RunOverrides(options.hack, false));
  if (options.seedGiven) {
    // A repeatable run: the clock on screen starts at 10:00:00 and follows the virtual clock.
    SYSTEMTIME start{};
    start.wYear = 2026;
    start.wMonth = 1;
    start.wDay = 1;
    start.wHour = 10;
    host.SetStartLocalTime(start);
  }
  SetOsHost(&host);

  HeadlessRun run;
  run.options = options;
  run.processStart = processStart;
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

  SetEventLogObserver(nullptr);
  SetFrameObserver(nullptr);
  SetFrameStartObserver(nullptr);
  if (!run.writeFailed && !run.audio.Close()) ReportWriteFailure(run, run.audio.error());
  g_run = nullptr;
  double loadMs = run.frames > 0
                      ? std::chrono::duration<double, std::milli>(run.firstFrame - processStart).count()
                      : 0.0;
  std::printf("frames=%ld load_ms=%.1f frame_ms_p50=%.2f frame_ms_p99=%.2f peak_rss_mb=%.1f\n",
              run.frames, loadMs, Percentile(run.frameMs, 0.50), Percentile(run.frameMs, 0.99),
              PeakRssMb());
  std::fflush(stdout);
  return run.frames > 0 && !run.writeFailed ? 0 : 1;
}

int RunOnDisplay(std::unique_ptr<SdlOsHost>& host, const Options& options, const char* program,
                 bool* noDisplay) {
  host = std::make_unique<SdlOsHost>();
  if (!host->Start(false, kSaverWindowClass)) {
    host.reset();
    *noDisplay = true;
    return 0;
  }
  AddEmbeddedResources(*host);
  if (IsHackRun(options.hack)) {
    std::string error;
    if (!PrepareHackRun(*host, options.hack, EndRunOnSignal, &error)) {
      std::fprintf(stderr, "quellorin: %s\n", error.c_str());
      return 1;
    }
    InstallTerminationSignals();
    host->SetCommandLine(CommandLineText(program, {kHackSaverSwitch}));
    Diagnose(DiagnosticLevel::Info, "mode: screensaver daemon's program, drawing into %s%s",
             HackTargetName(options.hack.target),
             options.hack.overrides.count("Music") || options.hack.overrides.count("SFX")
                 ? "" : "; silent (no -music, -sfx or -sound)");
  } else {
    std::string commandLine = CommandLineText(program, options.hack.rest);
    if (OverridesApply(commandLine)) host->SetSettingsOverrides(RunOverrides(options.hack, false));
    host->SetCommandLine(commandLine);
    HWND ignored = nullptr;
    Diagnose(DiagnosticLevel::Info, "mode: %s", RunModeName(ParseCommandLine(commandLine.c_str(), &ignored)));
  }
  SetOsHost(host.get());
  SetEventLogObserver(OnEventLogLine);
  SetFrameObserver(OnDisplayFrame);
  const int status = SaverMain(reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr)));
  SetFrameObserver(nullptr);
  SetEventLogObserver(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Clock::time_point processStart = Clock::now();
  // Before any GL library is loaded: llvmpipe reads its thread count once, when it starts.
  ChooseSoftwareRasteriserThreads();
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "quellorin: %s\nquellorin: see quellorin --help for the options\n",
                 error.c_str());
    return 2;
  }
  // Neither opens anything: no display, no sound, no headless run.
  if (options.help) {
    std::fputs(ProgramUsage(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("quellorin %s (%s licence)\n", QUELLORIN_VERSION, QUELLORIN_LICENSE);
    return 0;
  }
  ConfigureProcessMemory();
  ChooseDiagnosticLevel(options.verbose);
  QuietAudioLibraries(DiagnosticWanted(DiagnosticLevel::Info));
  Diagnose(DiagnosticLevel::Info, "quellorin %s", QUELLORIN_VERSION);
  if (options.seedGiven) SetFixedRandomSeed(options.seed);
  InstallAudioBackend(&OpenAlAudioEntryPoints());
  // The configuration dialog opens GTK only when it is shown.
  SetConfigurationDialogRunner(RunGtkConfigurationDialog);
  if (!options.outDir.empty() && !MakeOutputFolder(options.outDir)) return 1;

  // Declared first, so it goes last: after the application object.
  std::unique_ptr<SdlOsHost> host;
  // The one application object (on the heap: the scene it holds is large); its constructor
  // makes it the one the window procedure reaches.
  auto application = std::make_unique<CNatureSaver>();
  auto finish = [&](int result) {
    if (application->device) {
      // The run ended through WM_CLOSE or WM_DESTROY, without Shutdown: sound, device and
      // scene are left to the process exit, as they are on that path; running their destructors
      // while the sound's threads still play is what must not happen.
      std::fflush(stdout);
      std::fflush(stderr);
      _exit(result);
    }
    application.reset();
    SetOsHost(nullptr);
    host.reset();
    return result;
  };

  // On a display the frames are paced (headless runs keep their virtual clock, unpaced).
  FrameRateTarget target;
  target.kind = FrameRateTarget::Kind::Automatic;
  if (options.hack.frameRateSet) {
    target.kind = options.hack.frameRateFps > 0.0 ? FrameRateTarget::Kind::Fixed
                                                  : FrameRateTarget::Kind::Unlimited;
    target.fps = options.hack.frameRateFps;
  }
  auto installDevice = [&options, target](bool headless) {
    GlBackendOptions gl;
    gl.headless = headless;
    gl.vsync = !headless;
    gl.renderScale = options.renderScale;
    gl.discardNoOpFragments = !options.noDiscard;
    if (!headless) {
      SetFrameRateTarget(target);
      SetSwapPacingProbe(GlSwapPacingRefreshHz);
      // The automatic target is the default rate wherever the scale adapts (a software
      // rasteriser never passes for a display-paced swap).
      gl.targetFps = target.kind == FrameRateTarget::Kind::Fixed       ? target.fps
                     : target.kind == FrameRateTarget::Kind::Automatic ? kDefaultPacedFps
                                                                       : 0.0;
    } else {
      SetFrameRateTarget(FrameRateTarget{});
    }
    gl.windowOf = SdlWindowOf;
    if (headless) gl.presentObserver = OnPresented;
    SetDirect3DFactory([gl](UINT) { return CreateGlDirect3D(gl); });
  };

  if (!options.headless) {
    bool noDisplay = false;
    installDevice(false);
    int result = RunOnDisplay(host, options, argv[0], &noDisplay);
    if (!noDisplay) return finish(result);
    std::fprintf(stderr, "quellorin: no display; running headless\n");
  }
  installDevice(true);
  return finish(RunHeadless(host, options, argv[0], processStart));
}
