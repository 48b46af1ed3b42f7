#pragma once
// What the program was started to do, from the first switch of its command line.

#include <cstdint>

enum class RunMode : std::int32_t {
  Configure = 0,       // none, or /c: the configuration dialog
  Preview = 1,         // /p N: a still picture inside the host's preview area
  Saver = 2,           // /s or any unknown letter: full screen on every monitor
  Test = 3,            // /t: the scene in a 600 x 400 window
  ChangePassword = 4,  // /a N: the screensaver-password change
};
