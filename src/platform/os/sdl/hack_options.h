#pragma once
// The command-line conventions of a desktop screensaver daemon's programs, read beside the
// saver's own one-letter switches: where to draw (-root, -window-id ID, -window), -fps, and the
// options that override the stored settings for one run. Every long option is taken with one
// dash or two; a one-letter switch (/s, -s, /t, -p N ...) is never one of them and passes on.

#include <map>
#include <string>
#include <vector>

#include "platform/os/win_types.h"

enum class HackTarget {
  None,         // no drawing option given
  OwnWindow,    // -window: a window of our own
  GivenWindow,  // -window-id ID
  Root,         // -root: XSCREENSAVER_WINDOW, or else the root window
};

struct HackOptions {
  HackTarget target = HackTarget::None;
  unsigned long windowId = 0;  // for GivenWindow
  // Registry value name -> value as it would be stored (flags 2 / 1), applied over the stored
  // settings when they are read for this run; never written.
  std::map<std::string, DWORD> overrides;
  std::vector<std::string> rest;  // the arguments that are not ours, in order
  // -delay MICROSECONDS (between frames) or -fps-limit N, the last one given: the frame rate
  // target of this run, 0 for unlimited. Unset: the saver's automatic target.
  bool frameRateSet = false;
  double frameRateFps = 0.0;
};

// Reads argv-style arguments (without the program name). False with a message in *error when
// an option of ours is malformed (a missing or out-of-range value, an unknown window id) or a
// long option is none of ours (a one-letter switch, also with its number joined on as in
// -p1234, is the saver's and passes on).
bool ParseHackOptions(const std::vector<std::string>& arguments, HackOptions* options,
                      std::string* error);

// Reads a window id written in decimal or as 0x-prefixed hexadecimal; false for anything else,
// zero and values beyond 32 bits included.
bool ParseWindowId(const char* text, unsigned long* id);

// The window -root draws on: the one XSCREENSAVER_WINDOW names (when set and readable), else
// the root window.
unsigned long RootTargetWindow(const char* xscreensaverWindow, unsigned long rootWindow);

// True when the arguments ask for a run in the daemon's conventions: a drawing option, or
// options of ours without any one-letter switch of the saver's (that then means -window).
bool IsHackRun(const HackOptions& options);

// Whether a leftover argument would be read by the saver's own command line as a switch.
bool HasSaverSwitch(const std::vector<std::string>& rest);
