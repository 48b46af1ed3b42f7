#pragma once
// The run on a display: SDL's host, the saver in whatever mode its command line asks, or the
// screensaver daemon's program drawing into the window the daemon gives, until a signal ends it.

#include <memory>

#include "app/program_options.h"
#include "platform/os/sdl/sdl_os_host.h"

// The saver's exit status; *noDisplay (and 0) when SDL finds no display to open.
int RunOnDisplay(std::unique_ptr<SdlOsHost>& host, const Options& options, const char* program,
                 bool* noDisplay);
