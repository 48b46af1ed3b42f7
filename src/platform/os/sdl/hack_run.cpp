#include "platform/os/sdl/hack_run.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

int g_badWindowErrors = 0;
int CountBadWindow(Display*, XErrorEvent*) {
  ++g_badWindowErrors;
  return 0;
}

// The window exists on the display: a stale or mistyped id is refused before anything starts.
bool WindowExists(Display* display, unsigned long window) {
  XSync(display, False);
  g_badWindowErrors = 0;
  auto previous = XSetErrorHandler(CountBadWindow);
  XWindowAttributes attributes{};
  Status status = XGetWindowAttributes(display, static_cast<Window>(window), &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  return status != 0 && g_badWindowErrors == 0;
}

void OnTerminationSignal(int) { SdlOsHost::RequestTermination(); }

}  // namespace

RegistryValues RunOverrides(const HackOptions& options, bool hackRun) {
  RegistryValues values;
  if (hackRun) {
    // A daemon's run is silent unless its options ask for sound: the stored settings are made
    // for the saver's own modes, and a screensaver starting music in an office surprises.
    values["Music"] = 1;
    values["SFX"] = 1;
  }
  for (const auto& [name, value] : options.overrides) values[name] = value;
  if (hackRun) values["ExitOnMouseMove"] = 1;  // stored false
  return values;
}

bool PrepareHackRun(SdlOsHost& host, const HackOptions& options, void (*endRun)(),
                    std::string* error) {
  if (options.target == HackTarget::Root || options.target == HackTarget::GivenWindow) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      *error = "cannot open the display";
      return false;
    }
    unsigned long window = options.windowId;
    if (options.target == HackTarget::Root)
      window = RootTargetWindow(std::getenv("XSCREENSAVER_WINDOW"), DefaultRootWindow(display));
    bool exists = WindowExists(display, window);
    XCloseDisplay(display);
    if (!exists) {
      *error = "there is no window 0x" + [&] {
        char text[24];
        std::snprintf(text, sizeof(text), "%lx", window);
        return std::string(text);
      }();
      return false;
    }
    host.AdoptForeignWindow(window);
  }
  host.SetSettingsOverrides(RunOverrides(options, true));
  host.SetTerminationHandler(endRun);
  host.SetMessagesToStderrOnly(true);
  return true;
}

void InstallTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}
