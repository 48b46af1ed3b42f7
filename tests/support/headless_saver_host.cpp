/*
 * Starts the host first and returns on failure, so display, resources and command line reach only
 * a started host.
 */
#include "support/headless_saver_host.h"

#include "platform/os/embedded_resources_host.h"
#include "shell/saver_app.h"

bool StartHeadlessSaverHost(HeadlessOsHost& host, int width, int height, const char* commandLine) {
  if (!host.Start(kSaverWindowClass)) return false;
  host.SetDisplayDevices({OffscreenDisplay(width, height)});
  AddEmbeddedResources(host);
  host.SetCommandLine(commandLine);
  return true;
}
