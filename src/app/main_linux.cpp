// The Linux entry point: chooses the os host (SDL on a display, or headless), installs the real
// back ends (the GL device, OpenAL, the GTK dialog) and hands over to the saver's own start-up.
// With --headless it runs Saver mode on a virtual clock for a fixed number of frames and prints
// one line of measurements. With a screensaver daemon's options (-root, -window-id ID, -window)
// it runs the scene live in that window, with the setting options laid over the stored settings
// for the run, until a signal ends it through Shutdown.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/device_factory.h"
#include "app/display_run.h"
#include "app/gtk_dialog_runner.h"
#include "app/headless_run.h"
#include "app/program_options.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/openal/audio_library_noise.h"
#include "platform/audio/openal/openal_audio.h"
#include "platform/d3d8/gl/software_rasteriser_threads.h"
#include "platform/os/diagnostics.h"
#include "platform/os/process_memory.h"
#include "platform/os/sdl/program_usage.h"
#include "quellorin_version.h"
#include "scene/nature_saver.h"
#include "shell/saver_app.h"
#include "shell/saver_entry.h"

namespace {

using Clock = std::chrono::steady_clock;

// The diagnostics level: QUELLORIN_LOG's, raised to info by --verbose.
void ChooseDiagnosticLevel(bool verbose) {
  DiagnosticLevel level = DiagnosticLevel::Quiet;
  const char* wanted = std::getenv("QUELLORIN_LOG");
  if (wanted && *wanted && !ParseDiagnosticLevel(wanted, &level))
    std::fprintf(stderr, "quellorin: QUELLORIN_LOG=%s is none of debug, info, warn; ignored\n",
                 wanted);
  if (verbose && level < DiagnosticLevel::Info) level = DiagnosticLevel::Info;
  SetDiagnosticLevel(level);
}

// The --out folder, made when missing; a clear message when it cannot be written to.
bool MakeOutputFolder(const std::string& folder) {
  int failure = ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST ? 0 : errno;
  struct stat info {};
  if (!failure && (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) failure = ENOTDIR;
  if (!failure) return true;
  std::fprintf(stderr, "quellorin: cannot write to %s: %s\n", folder.c_str(),
               std::strerror(failure));
  return false;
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

  if (!options.headless) {
    bool noDisplay = false;
    InstallGlDevice(options, target, false);
    int result = RunOnDisplay(host, options, argv[0], &noDisplay);
    if (!noDisplay) return finish(result);
    std::fprintf(stderr, "quellorin: no display; running headless\n");
  }
  InstallGlDevice(options, target, true);
  return finish(RunHeadless(host, options, argv[0], processStart));
}
