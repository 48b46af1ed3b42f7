/*
 * Runs the saver against an SDL host and returns its exit status. The host is started first, then
 * prepared by one of two routes, a daemon's hack run or an ordinary run, and only then installed
 * globally for SaverMain. Both routes must set the command line before that call. Frame and
 * event-log observers are attached just around it.
 */
#include "app/display_run.h"

#include <cstdio>
#include <string>

#include "app/command_line_text.h"
#include "app/event_line_echo.h"
#include "app/frame_rate_report.h"
#include "platform/os/diagnostics.h"
#include "platform/os/embedded_resources_host.h"
#include "platform/os/sdl/hack_run.h"
#include "shell/command_line.h"
#include "shell/saver_app.h"
#include "shell/saver_entry.h"

namespace {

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

// Kept at file scope because the frame observer receives only the app and could not reach a local
// report.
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

}  // namespace

int RunOnDisplay(std::unique_ptr<SdlOsHost>& host, const Options& options, const char* program,
                 bool* noDisplay) {
  host = std::make_unique<SdlOsHost>();
  if (!host->Start(false, kSaverWindowClass)) {
    host.reset();
    *noDisplay = true;
    // This 0 is not an exit status: callers must test *noDisplay, which is written only on this
    // path and so needs initialising to false.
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
    // Leftover arguments are not forwarded here; the saver's command line holds just the program
    // name and this one switch.
    host->SetCommandLine(CommandLineText(program, {kHackSaverSwitch}));
    // An override for either sound key, whatever its value, drops the "silent" note.
    Diagnose(DiagnosticLevel::Info, "mode: screensaver daemon's program, drawing into %s%s",
             HackTargetName(options.hack.target),
             options.hack.overrides.count("Music") || options.hack.overrides.count("SFX")
                 ? ""
                 : "; silent (no -music, -sfx or -sound)");
  } else {
    // The text is built first because the mode parsed from it decides whether the overrides apply.
    std::string commandLine = CommandLineText(program, options.hack.rest);
    if (OverridesApply(commandLine)) host->SetSettingsOverrides(RunOverrides(options.hack, false));
    host->SetCommandLine(commandLine);
    HWND ignored = nullptr;
    Diagnose(DiagnosticLevel::Info, "mode: %s",
             RunModeName(ParseCommandLine(commandLine.c_str(), &ignored)));
  }
  SetOsHost(host.get());
  SetEventLogObserver(EchoEventLogLine);
  SetFrameObserver(OnDisplayFrame);
  const int status = SaverMain(reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr)));
  // Only the observers are detached; the host stays installed, and the caller owns it through the
  // unique_ptr.
  SetFrameObserver(nullptr);
  SetEventLogObserver(nullptr);
  return status;
}
