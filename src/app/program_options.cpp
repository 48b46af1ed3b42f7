/*
 * Sorts the command line in one pass: the program's own options are checked and stored, and the
 * rest is collected in order and handed to ParseHackOptions at the end. Numbers go through
 * ParseNumber, which fixes the accepted range at each call. The first bad value stops the reading
 * with a message, leaving the options read before it in place.
 */
#include "app/program_options.h"

#include <cstdlib>
#include <cstring>

namespace {

// Leaves *out untouched on failure. The whole text must be used up, so "12a" is refused. Where
// long has 64 bits, strtol's clamped result for a huge number falls outside the ranges used here,
// so errno need not be read.
bool ParseNumber(const char* text, long low, long high, long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end || value < low || value > high) return false;
  *out = value;
  return true;
}

// Reads WxH: two whole numbers from 16 to 16384 joined by an x, nothing before or after.
bool ParseSize(const char* text, int* width, int* height) {
  if (!text) return false;
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  long w = 0, h = 0;
  // "800x600" is cut into "800" and "600". A second x stays in the height's text and makes it
  // fail.
  if (!ParseNumber(std::string(text, x).c_str(), 16, 16384, &w) ||
      !ParseNumber(x + 1, 16, 16384, &h))
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-help") {
      options->help = true;
      return true;
    }
    if (arg == "--version" || arg == "-version") {
      options->version = true;
      return true;
    }
    if (arg == "--verbose" || arg == "-verbose") {
      options->verbose = true;
      continue;
    }
    // Moves the loop's index past the value, so it is not read again as an option. The next
    // argument is taken even when it starts with a dash.
    auto value = [&](const char** out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    const char* text = nullptr;
    long number = 0;
    // The text is still null when the value was missing, and the message then leaves out the
    // quoted part.
    auto refuse = [&](const char* wanted) {
      *error =
          arg + " needs " + wanted + (text ? std::string(", not \"") + text + "\"" : std::string());
      return false;
    };
    if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--size") {
      if (!value(&text) || !ParseSize(text, &options->width, &options->height))
        return refuse("a size WxH, each from 16 to 16384");
    } else if (arg == "--frames") {
      if (!value(&text) || !ParseNumber(text, 1, 100000000, &options->frames))
        return refuse("a number of frames from 1 to 100000000");
    } else if (arg == "--step") {
      if (!value(&text) || !ParseNumber(text, 0, 60000, &number))
        return refuse("milliseconds from 0 to 60000");
      options->stepMs = static_cast<DWORD>(number);
    } else if (arg == "--seed") {
      if (!value(&text) || !ParseNumber(text, 0, 0x7FFFFFFF, &number))
        return refuse("a seed from 0 to 2147483647");
      options->seedGiven = true;
      options->seed = static_cast<unsigned>(number);
    } else if (arg == "--save-every") {
      if (!value(&text) || !ParseNumber(text, 1, 100000000, &options->saveEvery))
        return refuse("a frame count from 1 to 100000000");
    } else if (arg == "--out") {
      if (!value(&text)) return refuse("a folder");
      options->outDir = text;
    } else if (arg == "--audio-out") {
      if (!value(&text)) return refuse("a WAV file name");
      options->audioOut = text;
    } else if (arg == "--stage-times") {
      options->stageTimes = true;
    } else if (arg == "--no-discard") {
      options->noDiscard = true;
    } else if (arg == "--render-scale") {
      float scale = 0.0f;
      char tail = 0;
      // The %c catches anything after the number: "0.8x" yields two items and is refused. Writing
      // the lower bound as a negated test refuses NaN as well.
      if (!value(&text) || std::sscanf(text, "%f%c", &scale, &tail) != 1 || !(scale >= 0.5f) ||
          scale > 1.0f)
        return refuse("a scale from 0.5 to 1");
      options->renderScale = scale;
    } else {
      options->saverArguments.push_back(arg);
    }
  }
  return ParseHackOptions(options->saverArguments, &options->hack, error);
}
