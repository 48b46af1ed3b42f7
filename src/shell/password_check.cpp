// The screensaver password of the old consumer platform. The version query never reports that
// platform here, and no password service exists, so no password is ever asked for; the check
// is kept whole for a host that sets it up.

#include "shell/saver_app.h"

void CSaverApp::SetUpPasswordCheck() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  password.isWindows9x = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  // Only that platform loads a verifier; there is none to load on this system.
}

bool CSaverApp::AskPassword() {
  if (frameClock.framePhase == 0 && device) device->Present(nullptr, nullptr, nullptr, nullptr);
  if (password.verifyPassword && password.verifyPassword(windows.mainWindow)) return true;
  SetCursor(nullptr);
  mouseMoveBudget = 0;
  frameClock.framePhase = 1;
  // The time spent in the box is not passed to the next frame: the frame step measures from
  // the whole-number reading, so that is the one to move on (the float follows it).
  frameClock.lastFrameTick = timeGetTime();
  frameClock.lastFrameTime = static_cast<float>(frameClock.lastFrameTick);
  return false;
}

void CSaverApp::ChangeSaverPassword() {
  // No password-change service exists on this system: the mode ends without doing anything.
}
