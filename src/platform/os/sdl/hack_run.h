#pragma once
// Sets up a run in a screensaver daemon's conventions on a started SDL host: the window to draw
// into (adopted in place of the saver's own test window), the settings overrides, input that
// cannot end the run, and SIGTERM / SIGINT ending it through the message pump.

#include <string>

#include "platform/os/sdl/hack_options.h"
#include "platform/os/sdl/sdl_os_host.h"

// The switch the saver's own command line gets for such a run: the scene in a window, where
// keys, clicks and deactivation do not end it.
constexpr const char* kHackSaverSwitch = "/t";

// Resolves the target (XSCREENSAVER_WINDOW or the root for -root, the given id, or a window of
// our own) and installs it and the overrides on the host. False with a message when the window
// does not exist. endRun is called from the message pump once a signal has asked for the end.
bool PrepareHackRun(SdlOsHost& host, const HackOptions& options, void (*endRun)(),
                    std::string* error);

// The overrides a run gets: the options' own and, for a run in the daemon's conventions, the
// mouse kept from ending it (the daemon watches input and ends the run itself) and music and
// effects off unless the options turn them on.
RegistryValues RunOverrides(const HackOptions& options, bool hackRun);

// SIGTERM and SIGINT only ask the host for the end; the pump does the rest.
void InstallTerminationSignals();
