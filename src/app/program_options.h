#pragma once
// The program's own command-line options (--headless, --size, --frames ...), read apart from the
// screensaver daemon's options and the saver's switches, which they carry on.

#include <string>
#include <vector>

#include "platform/os/sdl/hack_run.h"
#include "platform/os/win_types.h"

struct Options {
  bool help = false;     // --help: print the usage and end
  bool version = false;  // --version: print the version and end
  bool verbose = false;  // --verbose: diagnostics on stderr, sound libraries' messages too
  bool headless = false;
  int width = 800;
  int height = 600;
  long frames = 300;
  DWORD stepMs = 33;
  bool seedGiven = false;
  unsigned seed = 0;
  long saveEvery = 0;
  std::string outDir;
  std::string audioOut;
  bool stageTimes = false;   // --stage-times: a line per start-up stage with its time
  float renderScale = 0.0f;  // --render-scale F: the scene's fixed scale; 0: the back end's choice
  bool noDiscard = false;    // --no-discard: every fragment blends (to compare pictures and costs)
  std::vector<std::string> saverArguments;  // everything that is not ours
  HackOptions hack;  // the screensaver daemon's conventions, read from saverArguments
};

// Reads the command line into *options. False with the reason in *error for an option that
// cannot be read. --help and --version end the reading: nothing after them matters.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
