#pragma once
// The headless host made ready for the saver the way a headless run makes it: the offscreen
// video driver started, one offscreen display, the embedded resources and a command line.

#include "platform/os/basic_os_host.h"
#include "platform/os/headless/headless_os_host.h"

// The one display of a headless run: primary, attached, width x height at the origin.
DisplayDevice OffscreenDisplay(int width, int height);

// Starts the host for the saver's window class and fills it in; false when the offscreen video
// driver could not start (the host is then left as it was).
bool StartHeadlessSaverHost(HeadlessOsHost& host, int width, int height, const char* commandLine);
