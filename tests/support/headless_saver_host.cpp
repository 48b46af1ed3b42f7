#include "support/headless_saver_host.h"

#include "shell/saver_app.h"
#include "support/embedded_resources_host.h"

DisplayDevice OffscreenDisplay(int width, int height) {
  DisplayDevice display;
  display.name = "\\\\.\\DISPLAY1";
  display.description = "Offscreen";
  display.stateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  display.bounds = RECT{0, 0, width, height};
  return display;
}

bool StartHeadlessSaverHost(HeadlessOsHost& host, int width, int height, const char* commandLine) {
  if (!host.Start(kSaverWindowClass)) return false;
  host.SetDisplayDevices({OffscreenDisplay(width, height)});
  AddEmbeddedResources(host);
  host.SetCommandLine(commandLine);
  return true;
}
